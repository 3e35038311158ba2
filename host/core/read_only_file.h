#pragma once
// A file opened read-only once and read with positional reads only, so that
// concurrent requests never disturb each other.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/failure.h"

namespace folvento {

struct FileInfo {
    bool isRegular = false;
    std::uint64_t size = 0;
    std::int64_t modifiedUnixSeconds = 0;
};

class ReadOnlyFile {
public:
    // Failure: the system's text naming the path and the reason.
    static Result<ReadOnlyFile> open(const std::filesystem::path& path);

    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    Result<FileInfo> info() const;
    // Reads up to buffer.size() bytes at offset; 0 only at the end of the file.
    Result<std::size_t> readAt(std::uint64_t offset, std::span<std::byte> buffer) const;
    void close();
    // The system's handle, for sending straight from the page cache.
    std::intptr_t nativeHandle() const { return descriptor_; }

private:
    // A POSIX descriptor or a Windows HANDLE; -1 is "none" for both.
    explicit ReadOnlyFile(std::intptr_t descriptor) : descriptor_(descriptor) {}
    std::intptr_t descriptor_ = -1;
};

}  // namespace folvento
