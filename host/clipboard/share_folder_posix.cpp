/*
 * Creates the copy's folder under a random name, leaving it to mkdir to detect a name already
 * taken.
 */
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

}  // namespace

Result<fs::path> makeCopyFolder(const fs::path& shareFolder) {
    std::random_device randomSource;
    std::uniform_int_distribution<std::uint32_t> number;
    int lastError = EEXIST;
    // mkdir tests and creates in one step, so two processes cannot both get the same folder. Only
    // EEXIST earns another number; other errors would likely repeat.
    for (int attempt = 0; attempt < 10'000; ++attempt) {
        fs::path folder = shareFolder / ("copia-" + std::to_string(number(randomSource)));
        if (::mkdir(folder.c_str(), privateFolderMode) == 0) return folder;
        lastError = errno;
        if (lastError != EEXIST) return fail(Failure::fromErrno(lastError, folder.string()));
    }
    return fail(Failure::fromErrno(lastError, (shareFolder / "copia-*").string()));
}

}  // namespace folvento::clipboard
