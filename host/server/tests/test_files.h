#pragma once
// Start files for the tests, made in a folder of their own that goes with the fixture.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/served_file.h"

namespace folvento::server::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A fixed modification time well in the past: Tue, 14 Nov 2023 22:13:20 GMT.
inline constexpr std::int64_t kFileTime = 1700000000;

// Writes `content`, sets its modification time, and opens it as the host does.
ServedFile makeServedFile(const std::filesystem::path& path, std::string_view content,
                          std::int64_t modifiedUnixSeconds = kFileTime);

// A file of `size` bytes whose byte at offset i is patternByte(i), written in pieces.
ServedFile makePatternFile(const std::filesystem::path& path, std::uint64_t size,
                           std::int64_t modifiedUnixSeconds = kFileTime);
char patternByte(std::uint64_t offset);
std::string patternBytes(std::uint64_t offset, std::uint64_t length);

}  // namespace folvento::server::testing
