/*
 * Looks through the system data folders for an existing entry and turns a hit into a refusal, so
 * that registration stops before it writes anything.
 */
#include "registration/installed_entry.h"

#include <string>

namespace folvento::registration {

std::optional<std::filesystem::path> installedEntry(std::string_view dataDirs, std::string_view entryFileName) {
    if (dataDirs.empty()) dataDirs = "/usr/local/share/:/usr/share/";
    // Running while start equals the size also covers an empty last piece: "/a:/b" gives [0,2),
    // then [3,5), and start 6 ends the loop.
    for (std::size_t start = 0; start <= dataDirs.size();) {
        const std::size_t end = std::min(dataDirs.find(':', start), dataDirs.size());
        const std::filesystem::path folder(std::string(dataDirs.substr(start, end - start)));
        start = end + 1;
        if (!folder.is_absolute()) continue;
        const auto entry = folder / "applications" / entryFileName;
        // With an error code, a folder that cannot be read counts as no match instead of throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(entry, error)) return entry;
    }
    return std::nullopt;
}

Status refuseWhenInstalled(std::string_view dataDirs, std::string_view entryFileName) {
    if (!installedEntry(dataDirs, entryFileName)) return {};
    return fail(
        "Folvento PDF ya está instalado en este equipo y aparece en «Abrir con» de los PDF; no hace falta "
        "registrarlo. Si lo registraste antes de instalarlo, retira aquel registro con FolventoPDF --quitar.");
}

}  // namespace folvento::registration
