// Per-user folders as the XDG base-directory rules name them.
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/browser_window.h"

namespace folvento::platform {

namespace {

// An unset, empty or relative value counts as missing, as the XDG rules say.
const char* absoluteEnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return nullptr;
    return value;
}

}  // namespace

Result<std::filesystem::path> userCacheFolder() {
    if (const char* cache = absoluteEnvironmentPath("XDG_CACHE_HOME")) return std::filesystem::path(cache);
    if (const char* home = absoluteEnvironmentPath("HOME")) return std::filesystem::path(home) / ".cache";
    return fail("No se encontró la carpeta de caché del usuario: ni XDG_CACHE_HOME ni HOME indican una ruta absoluta.");
}

}  // namespace folvento::platform
