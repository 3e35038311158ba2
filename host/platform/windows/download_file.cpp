#include "platform/windows/download_file.h"

#include <windows.h>

#include "platform/download_rules.h"

namespace folvento::platform {

namespace windows {

DownloadProblem downloadProblemOfWin32Error(unsigned long code) {
    switch (code) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return DownloadProblem::noSpace;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_NOT_READY:  // a removed card or disc
            return DownloadProblem::notWritable;
        case ERROR_DIRECTORY:
        case ERROR_ALREADY_EXISTS:  // a file of the folder's name, when creating it
            return DownloadProblem::notAFolder;
        default:
            return DownloadProblem::notWritten;
    }
}

}  // namespace windows

std::expected<bool, DownloadProblem> createEmptyFile(const std::filesystem::path& path) {
    // Not shared while open, and closed at once: the view writes it afterwards.
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
        return true;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
    // A folder of the name answers "access denied" rather than "exists".
    if (error == ERROR_ACCESS_DENIED && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    return std::unexpected(windows::downloadProblemOfWin32Error(error));
}

}  // namespace folvento::platform
