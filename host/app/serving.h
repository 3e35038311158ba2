#pragma once
// The serving half of a run, shared by the viewer and the headless fixture:
// the start file, the loopback listener, the run token and the asset server,
// each with its clean-up registered right after it is acquired.
#include <memory>
#include <optional>
#include <string>

#include "core/cleanup.h"
#include "core/close_request_queue.h"
#include "core/failure.h"
#include "core/served_file.h"
#include "server/asset_server.h"
#include "server/dropped_file_slot.h"
#include "server/loopback_listener.h"

namespace folvento {

struct Serving {
    std::optional<ServedFile> startFile;
    std::optional<server::LoopbackListener> listener;
    CloseRequestQueue closeRequests;
    std::shared_ptr<server::DroppedFileSlot> droppedFiles = std::make_shared<server::DroppedFileSlot>();
    std::unique_ptr<server::AssetServer> assetServer;
    std::string address;   // "127.0.0.1:PORT"
    std::string startUrl;  // "http://" + address + "/" + token + "/"
};

// The start file is checked before any socket exists. `serving` must outlive
// the run of `cleanups`, whose steps refer to it.
Status startServing(Serving& serving, CleanupStack& cleanups, const std::string& startPath);

}  // namespace folvento
