#include "platform/download_failure.h"

#include <algorithm>

#include "core/path_text.h"

namespace folvento::platform {

DownloadProblem downloadProblemOfDestination(const DestinationState& state) {
    if (!state.folderWritable) return DownloadProblem::notWritable;
    if (state.freeBytes) {
        // What the file still lacked did not fit, or not a byte more would.
        const std::uintmax_t missing = state.expectedBytes > state.writtenBytes ? state.expectedBytes - state.writtenBytes : 0;
        if (*state.freeBytes < std::max<std::uintmax_t>(missing, 1)) return DownloadProblem::noSpace;
    }
    return DownloadProblem::interrupted;
}

std::string downloadFailureText(DownloadProblem problem, const std::filesystem::path& folder) {
    const std::string named = "«" + utf8FromPath(folder) + "»";
    switch (problem) {
        case DownloadProblem::noSpace:
            return "No queda espacio en la carpeta de descargas.";
        case DownloadProblem::notWritable:
            return "No se puede escribir en " + named + ".";
        case DownloadProblem::notAFolder:
            return named + " no es una carpeta.";
        case DownloadProblem::notWritten:
            return "No se pudo crear el archivo en " + named + ".";
        case DownloadProblem::interrupted:
            break;
    }
    return "La descarga se interrumpió. Vuelve a intentarlo.";
}

}  // namespace folvento::platform
