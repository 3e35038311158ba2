/*
 * Creates the copy's folder with CreateDirectoryW under a random number, trying again while the
 * name is taken.
 */
#include <windows.h>

#include <cstdint>
#include <random>
#include <string>

#include "clipboard/share_folder.h"
#include "core/win32_text.h"

namespace folvento::clipboard {
namespace fs = std::filesystem;

// The folder inherits the access list of the user's local application data.
Result<fs::path> makeCopyFolder(const fs::path& shareFolder) {
    std::random_device randomSource;
    std::uniform_int_distribution<std::uint32_t> number;
    DWORD lastError = ERROR_ALREADY_EXISTS;
    // The bound guarantees an end; if every attempt collides, the error names the pattern
    // "copia-*" instead of one folder.
    for (int attempt = 0; attempt < 10'000; ++attempt) {
        fs::path folder = shareFolder / ("copia-" + std::to_string(number(randomSource)));
        if (::CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        lastError = ::GetLastError();
        // Other errors, such as a missing parent folder, do not depend on the number, so they are
        // returned at once.
        if (lastError != ERROR_ALREADY_EXISTS)
            return fail(win32::failureFromCode(lastError, win32::utf8FromUtf16(folder.native())));
    }
    return fail(win32::failureFromCode(lastError, win32::utf8FromUtf16((shareFolder / "copia-*").native())));
}

}  // namespace folvento::clipboard
