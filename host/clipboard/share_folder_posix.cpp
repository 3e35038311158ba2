#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>

#include "clipboard/share_folder.h"

namespace folvento::clipboard {
namespace fs = std::filesystem;
namespace {

constexpr mode_t privateFolderMode = 0700;

bool isFolder(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

Status makePrivateFolderTree(const fs::path& folder) {
    fs::path prefix;
    for (const fs::path& part : folder) {
        if (part.empty()) continue;
        prefix /= part;
        if (isFolder(prefix)) continue;
        if (::mkdir(prefix.c_str(), privateFolderMode) == 0) continue;
        const int error = errno;
        if (error == EEXIST && isFolder(prefix)) continue;  // made by someone else meanwhile
        return fail(Failure::fromErrno(error == EEXIST ? ENOTDIR : error, "mkdir " + prefix.string()));
    }
    return {};
}

Result<fs::path> makeCopyFolder(const fs::path& shareFolder) {
    std::random_device randomSource;
    std::uniform_int_distribution<std::uint32_t> number;
    int lastError = EEXIST;
    for (int attempt = 0; attempt < 10'000; ++attempt) {
        fs::path folder = shareFolder / ("copia-" + std::to_string(number(randomSource)));
        if (::mkdir(folder.c_str(), privateFolderMode) == 0) return folder;
        lastError = errno;
        if (lastError != EEXIST) return fail(Failure::fromErrno(lastError, "mkdir " + folder.string()));
    }
    return fail(Failure::fromErrno(lastError, "mkdir " + (shareFolder / "copia-*").string()));
}

}  // namespace folvento::clipboard
