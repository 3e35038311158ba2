/*
 * Opens, inspects and reads a file through a Win32 HANDLE kept as an integer, where
 * INVALID_HANDLE_VALUE is the -1 that stands for "none". Failures become text through the win32
 * helpers, except that reading at the end of the file counts as a read of 0 bytes.
 */
#include <windows.h>

#include <algorithm>

#include "core/read_only_file.h"
#include "core/win32_text.h"

namespace folvento {
namespace {

HANDLE handleOf(std::intptr_t descriptor) { return reinterpret_cast<HANDLE>(descriptor); }

// 100-nanosecond ticks since 1601 to seconds since 1970.
std::int64_t unixSecondsOf(FILETIME time) {
    const std::int64_t ticks = (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // For 1 January 1970 the ticks are 116,444,736,000,000,000; divided by 10,000,000 that is
    // 11,644,473,600 seconds, so the result is 0.
    return ticks / 10'000'000 - 11'644'473'600LL;
}

}  // namespace

Result<ReadOnlyFile> ReadOnlyFile::open(const std::filesystem::path& path) {
    // Other programs may go on writing, renaming or deleting the file while it is served.
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return fail(win32::lastFailure(win32::utf8FromUtf16(path.native())));
    return ReadOnlyFile(reinterpret_cast<std::intptr_t>(handle));
}

void ReadOnlyFile::close() {
    if (descriptor_ != -1) ::CloseHandle(handleOf(descriptor_));
    descriptor_ = -1;
}

Result<FileInfo> ReadOnlyFile::info() const {
    BY_HANDLE_FILE_INFORMATION status{};
    if (!::GetFileInformationByHandle(handleOf(descriptor_), &status)) return fail(win32::lastFailure());
    // The file type rules out pipes and consoles; the attributes rule out directories.
    const bool isRegular = ::GetFileType(handleOf(descriptor_)) == FILE_TYPE_DISK &&
                           (status.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    return FileInfo{
        .isRegular = isRegular,
        .size = (static_cast<std::uint64_t>(status.nFileSizeHigh) << 32) | status.nFileSizeLow,
        .modifiedUnixSeconds = unixSecondsOf(status.ftLastWriteTime),
    };
}

Result<std::size_t> ReadOnlyFile::readAt(std::uint64_t offset, std::span<std::byte> buffer) const {
    // The offset travels in the OVERLAPPED block, so reads never share a file position.
    OVERLAPPED position{};
    // The offset is split into two 32-bit halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // ReadFile takes a 32-bit count, so one call reads at most 1 GiB; a larger buffer comes back
    // partly filled, with the smaller count.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    DWORD got = 0;
    if (::ReadFile(handleOf(descriptor_), buffer.data(), wanted, &got, &position)) return got;
    const DWORD error = ::GetLastError();
    // With an offset in the OVERLAPPED block, a read at or past the end fails with this code
    // instead of succeeding with 0 bytes.
    if (error == ERROR_HANDLE_EOF) return std::size_t{0};
    return fail(win32::failureFromCode(error));
}

}  // namespace folvento
