/*
 * Cleans up after earlier shares without reporting errors. It walks the share folder, picks real
 * folders with the copy prefix that are old enough, deletes the PDF files in them and then tries
 * to remove each folder itself. Every file system call takes an error code, so a failure skips an
 * entry or ends a walk instead of throwing.
 */
#include "clipboard/share_folder.h"

#include <chrono>
#include <string_view>
#include <system_error>

namespace folvento::clipboard {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view copyFolderPrefix = "copia-";
constexpr auto maximumAge = std::chrono::seconds(172'800);

bool isRealFolder(const fs::directory_entry& entry) {
    // symlink_status looks at the entry itself, so a link to a folder does not count as a folder.
    std::error_code error;
    return entry.symlink_status(error).type() == fs::file_type::directory && !error;
}

bool isOld(const fs::path& folder) {
    std::error_code error;
    const fs::file_time_type modified = fs::last_write_time(folder, error);
    // A folder whose time cannot be read counts as recent and is kept.
    if (error) return false;
    return fs::file_time_type::clock::now() - modified > maximumAge;
}

void removeCopies(const fs::path& copyFolder) {
    std::error_code error;
    fs::directory_iterator entries(copyFolder, error);
    // If the folder cannot be opened, error is set and the loop body never runs.
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path& path = entries->path();
        if (isRealFolder(*entries) || !path.filename().string().ends_with(".pdf")) continue;
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}

}  // namespace

fs::path shareFolderIn(const fs::path& cacheFolder) { return cacheFolder / "FolventoPDF" / "compartir"; }

void tidyShareFolder(const fs::path& shareFolder) {
    std::error_code error;
    fs::directory_iterator entries(shareFolder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path& folder = entries->path();
        if (!folder.filename().string().starts_with(copyFolderPrefix)) continue;
        if (!isRealFolder(*entries) || !isOld(folder)) continue;
        removeCopies(folder);
        // Fails, as it should, when anything but copies was left inside.
        std::error_code ignored;
        // This remove is not recursive, so it succeeds only on an empty folder.
        fs::remove(folder, ignored);
    }
}

}  // namespace folvento::clipboard
