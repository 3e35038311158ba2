#pragma once
// The file of a shared copy while it is being assembled: created new,
// write-only, mode 0600, written one decoded chunk at a time.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/failure.h"

namespace folvento::clipboard {

class CopyFile {
public:
    // Fails when the file exists already.
    static Result<CopyFile> createNew(const std::filesystem::path& path);

    CopyFile(CopyFile&& other) noexcept;
    CopyFile& operator=(CopyFile&& other) noexcept;
    CopyFile(const CopyFile&) = delete;
    CopyFile& operator=(const CopyFile&) = delete;
    ~CopyFile();  // closes without reporting

    // Writes all of `bytes` at `offset`. On failure the file is cut back to
    // `offset` bytes, so a failed chunk leaves the copy as it was.
    Status writeAt(std::int64_t offset, std::span<const std::byte> bytes);
    // Closes and reports a failure to close (the handle is gone either way).
    Status close();

    const std::filesystem::path& path() const { return path_; }

private:
    // A POSIX descriptor or a Windows HANDLE; -1 is "none" for both.
    CopyFile(std::intptr_t descriptor, std::filesystem::path path) : descriptor_(descriptor), path_(std::move(path)) {}
    std::intptr_t descriptor_ = -1;
    std::filesystem::path path_;
};

}  // namespace folvento::clipboard
