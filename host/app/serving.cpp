#include "app/serving.h"

#include "app/start_file.h"
#include "server/run_token.h"

namespace folvento {

Status startServing(Serving& serving, CleanupStack& cleanups, const std::string& startPath) {
    FOLVENTO_ASSIGN_OR_RETURN(serving.startFile, openStartFile(startPath));
    cleanups.add([&] { serving.startFile.reset(); });

    FOLVENTO_ASSIGN_OR_RETURN(serving.listener, server::LoopbackListener::open());
    cleanups.add([&] { serving.listener->close(); });

    FOLVENTO_ASSIGN_OR_RETURN(std::string token, server::drawRunToken());
    const std::string urlPrefix = "/" + token + "/";
    serving.address = serving.listener->address();
    serving.startUrl = "http://" + serving.address + urlPrefix;

    server::ServerConfig config{
        .address = serving.address,
        .urlPrefix = urlPrefix,
        .closeRequests = &serving.closeRequests,
        .startFile = serving.startFile,
        .droppedFiles = serving.droppedFiles,
        .findAsset = assets::find,
        .programImage = ProgramImage::open(),
        .limits = {},
    };
    FOLVENTO_ASSIGN_OR_RETURN(serving.assetServer,
                              server::AssetServer::create(std::move(config), std::move(*serving.listener)));
    cleanups.add([&] { serving.assetServer.reset(); });  // closes its listener and every connection
    // Once serving, its result is not looked at; but without its thread the
    // pages would wait for answers that never come.
    return serving.assetServer->start();
}

}  // namespace folvento
