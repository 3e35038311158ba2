// The download failures' Spanish sentences, the same for every backend.
#include "platform/download_failure.h"

#include <gtest/gtest.h>

#include "core/path_text.h"

namespace folvento::platform {
namespace {

TEST(DownloadFailure, AFailedWriteIsToldApartFromOtherFailuresByTheDestination) {
    struct Case {
        const char* what;
        DestinationState state;
        DownloadProblem problem;
    };
    const Case cases[] = {
        {"a full disk, partial file kept", {.freeBytes = 0, .expectedBytes = 5000, .writtenBytes = 4096},
         DownloadProblem::noSpace},
        {"a file larger than the room left, partial file gone", {.freeBytes = 3000, .expectedBytes = 5000},
         DownloadProblem::noSpace},
        {"a full disk, size unknown", {.freeBytes = 0}, DownloadProblem::noSpace},
        {"room for what was missing", {.freeBytes = 1000, .expectedBytes = 5000, .writtenBytes = 4096},
         DownloadProblem::interrupted},
        {"room, size unknown", {.freeBytes = 1}, DownloadProblem::interrupted},
        {"a read-only folder comes first", {.folderWritable = false, .freeBytes = 0}, DownloadProblem::notWritable},
        {"a file system that does not answer", {}, DownloadProblem::interrupted},
    };
    for (const auto& c : cases) EXPECT_EQ(downloadProblemOfDestination(c.state), c.problem) << c.what;
}

TEST(DownloadFailure, EachProblemHasItsSpanishSentence) {
    const std::filesystem::path folder = pathFromUtf8("/home/ana/Descargas ñ");
    struct Case {
        DownloadProblem problem;
        const char* text;
    };
    const Case cases[] = {
        {DownloadProblem::noSpace, "No queda espacio en la carpeta de descargas."},
        {DownloadProblem::notWritable, "No se puede escribir en «/home/ana/Descargas ñ»."},
        {DownloadProblem::notAFolder, "«/home/ana/Descargas ñ» no es una carpeta."},
        {DownloadProblem::notWritten, "No se pudo crear el archivo en «/home/ana/Descargas ñ»."},
        {DownloadProblem::interrupted, "La descarga se interrumpió. Vuelve a intentarlo."},
    };
    for (const auto& c : cases) EXPECT_EQ(downloadFailureText(c.problem, folder), c.text);
}

}  // namespace
}  // namespace folvento::platform
