#include "test_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace folvento::server::testing {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "folvento-server-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

ServedFile openServed(const std::filesystem::path& path, std::int64_t modifiedUnixSeconds) {
    const struct timespec times[2] = {{modifiedUnixSeconds, 0}, {modifiedUnixSeconds, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    auto opened = ReadOnlyFile::open(path);
    EXPECT_TRUE(opened.has_value());
    auto file = std::make_shared<ReadOnlyFile>(std::move(*opened));
    auto info = file->info();
    EXPECT_TRUE(info.has_value());
    return ServedFile{
        .file = std::move(file),
        .baseName = path.filename().string(),
        .size = info->size,
        .modifiedUnixSeconds = info->modifiedUnixSeconds,
    };
}

}  // namespace

ServedFile makeServedFile(const std::filesystem::path& path, std::string_view content,
                          std::int64_t modifiedUnixSeconds) {
    std::ofstream(path, std::ios::binary) << content;
    return openServed(path, modifiedUnixSeconds);
}

char patternByte(std::uint64_t offset) {
    // Not a power-of-two period, so a chunk read from the wrong offset shows.
    return static_cast<char>('a' + offset % 23 + (offset / 251) % 3);
}

std::string patternBytes(std::uint64_t offset, std::uint64_t length) {
    std::string bytes(length, '\0');
    for (std::uint64_t i = 0; i < length; ++i) bytes[i] = patternByte(offset + i);
    return bytes;
}

ServedFile makePatternFile(const std::filesystem::path& path, std::uint64_t size, std::int64_t modifiedUnixSeconds) {
    {
        std::ofstream out(path, std::ios::binary);
        constexpr std::uint64_t kPiece = 1 << 20;
        for (std::uint64_t offset = 0; offset < size; offset += kPiece) {
            std::string piece = patternBytes(offset, std::min(kPiece, size - offset));
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        }
    }
    return openServed(path, modifiedUnixSeconds);
}

}  // namespace folvento::server::testing
