/*
 * Builds the path one element at a time, making each level that is not yet a folder and stopping
 * at the first that cannot be made.
 */
#include <sys/stat.h>

#include <cerrno>

#include "core/private_folder.h"

namespace folvento {
namespace {

bool isFolder(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

Status makePrivateFolderTree(const std::filesystem::path& folder) {
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : folder) {
        if (part.empty()) continue;
        prefix /= part;
        if (isFolder(prefix)) continue;
        if (::mkdir(prefix.c_str(), 0700) == 0) continue;
        // Saved at once, because the stat() in isFolder may overwrite errno.
        const int error = errno;
        if (error == EEXIST && isFolder(prefix)) continue;  // made by someone else meanwhile
        return fail(Failure::fromErrno(error == EEXIST ? ENOTDIR : error, prefix.string()));
    }
    return {};
}

}  // namespace folvento
