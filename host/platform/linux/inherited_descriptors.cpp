// WebKitGTK starts its helper processes with every descriptor of the host
// that is not close-on-exec, and libraries it loads (JavaScriptCore's random
// source among them) open some that are not. The host's own are opened
// close-on-exec; this catches the rest before any helper starts.
#include <dirent.h>
#include <fcntl.h>

#include <cstdlib>

#include "platform/browser_window.h"

namespace folvento::platform {

void keepDescriptorsFromHelpers() {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) return;
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long descriptor = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || descriptor <= 2 || descriptor == own) continue;
        const int flags = ::fcntl(static_cast<int>(descriptor), F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ::fcntl(static_cast<int>(descriptor), F_SETFD, flags | FD_CLOEXEC);
    }
    ::closedir(folder);
}

}  // namespace folvento::platform
