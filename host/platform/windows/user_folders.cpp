#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "core/win32_text.h"
#include "platform/browser_window.h"

namespace folvento::platform {

// LocalAppData: the folder Windows keeps on this machine only, never roamed.
Result<std::filesystem::path> userCacheFolder() {
    wchar_t* folder = nullptr;
    const HRESULT outcome = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder);
    if (FAILED(outcome)) {
        ::CoTaskMemFree(folder);
        return fail(win32::failureFromCode(static_cast<unsigned long>(outcome), "LocalAppData"));
    }
    std::filesystem::path path(folder);
    ::CoTaskMemFree(folder);
    return path;
}

}  // namespace folvento::platform
