/*
 * Implements the copy file with Win32 handles, kept as integers in the shared class. Writes carry
 * their own position instead of relying on the file pointer, and a failed write tries to cut the
 * file back to where that chunk began.
 */
#include <windows.h>
// windows.h maps CopyFile to CopyFileW, which would rename our class.
#undef CopyFile

#include <algorithm>

#include "clipboard/copy_file.h"
#include "core/win32_text.h"

namespace folvento::clipboard {
namespace {

HANDLE handleOf(std::intptr_t descriptor) { return reinterpret_cast<HANDLE>(descriptor); }

std::string shown(const std::filesystem::path& path) { return win32::utf8FromUtf16(path.native()); }

}  // namespace

Result<CopyFile> CopyFile::createNew(const std::filesystem::path& path) {
    // Share mode 0 keeps others from opening the file until it is closed, so closing must come
    // before the clipboard hand-over.
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // INVALID_HANDLE_VALUE is -1, the same value the class uses for "none".
    if (handle == INVALID_HANDLE_VALUE) return fail(win32::lastFailure(shown(path)));
    return CopyFile(reinterpret_cast<std::intptr_t>(handle), path);
}

Status CopyFile::writeAt(std::int64_t offset, std::span<const std::byte> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::int64_t at = offset + static_cast<std::int64_t>(written);
        // The 64-bit position is split into two halves: 4,294,967,301 becomes OffsetHigh 1 and
        // Offset 5.
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at);
        position.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(at) >> 32);
        // WriteFile takes a 32-bit count, so a request is capped at 1 GiB and the loop writes the
        // rest.
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        DWORD count = 0;
        if (::WriteFile(handleOf(descriptor_), bytes.data() + written, wanted, &count, &position) && count > 0) {
            written += count;
            continue;
        }
        // Read before the truncation calls below, which can replace the thread's last error.
        const DWORD error = count == 0 && ::GetLastError() == ERROR_SUCCESS ? ERROR_WRITE_FAULT : ::GetLastError();
        // Best effort, as on every platform: the next chunk overwrites from the same offset.
        LARGE_INTEGER end{};
        end.QuadPart = offset;
        // SetEndOfFile cuts at the file pointer, which positioned writes do not leave at the
        // chunk's start.
        if (::SetFilePointerEx(handleOf(descriptor_), end, nullptr, FILE_BEGIN)) ::SetEndOfFile(handleOf(descriptor_));
        return fail(win32::failureFromCode(error, shown(path_)));
    }
    return {};
}

Status CopyFile::close() {
    const std::intptr_t descriptor = descriptor_;
    // Cleared first, so a second close or the destructor does nothing.
    descriptor_ = -1;
    if (descriptor == -1) return {};
    if (!::CloseHandle(handleOf(descriptor))) return fail(win32::lastFailure(shown(path_)));
    return {};
}

}  // namespace folvento::clipboard
