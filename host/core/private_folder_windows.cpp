#include <windows.h>

#include "core/private_folder.h"
#include "core/win32_text.h"

namespace folvento {
namespace {

bool isFolder(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// New folders inherit the access list of the user's profile folder, which
// already keeps other users out.
Status makePrivateFolderTree(const std::filesystem::path& folder) {
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : folder) {
        if (part.empty()) continue;
        prefix /= part;
        if (prefix == prefix.root_path() || prefix == prefix.root_name() || isFolder(prefix)) continue;
        if (::CreateDirectoryW(prefix.c_str(), nullptr)) continue;
        DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS && isFolder(prefix)) continue;  // made by someone else meanwhile
        if (error == ERROR_ALREADY_EXISTS) error = ERROR_DIRECTORY;       // a file is in the way
        return fail(win32::failureFromCode(error, win32::utf8FromUtf16(prefix.native())));
    }
    return {};
}

}  // namespace folvento
