/*
 * Makes the files that the server tests serve, inside a folder that is removed with its TempFolder
 * object. Both makers write the content first and then go through openServed, which sets the
 * modification time, opens the file read-only and fills the ServedFile from what the open file
 * reports. Pattern files can be checked at any offset without keeping their content, because
 * patternByte computes each byte from its position.
 */
#include "test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <random>

#include "core/path_text.h"

namespace folvento::server::testing {

TempFolder::TempFolder() {
    std::random_device randomSource;
    // create_directory returns false when the name is already taken, so another random name is
    // tried, up to 100 times.
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = std::filesystem::temp_directory_path() / ("folvento-server-" + std::to_string(randomSource()));
        if (std::filesystem::create_directory(path_)) return;
    }
    throw std::runtime_error("no temporary folder");
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

ServedFile openServed(const std::filesystem::path& path, std::int64_t modifiedUnixSeconds) {
    const auto modified = std::chrono::sys_seconds(std::chrono::seconds(modifiedUnixSeconds));
    // The time is set before the file is opened, so that info() below reads the wanted value.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::from_sys(modified));
    auto opened = ReadOnlyFile::open(path);
    EXPECT_TRUE(opened.has_value());
    auto file = std::make_shared<ReadOnlyFile>(std::move(*opened));
    auto info = file->info();
    EXPECT_TRUE(info.has_value());
    return ServedFile{
        .file = std::move(file),
        .baseName = utf8FromPath(path.filename()),
        .size = info->size,
        .modifiedUnixSeconds = info->modifiedUnixSeconds,
    };
}

}  // namespace

ServedFile makeServedFile(const std::filesystem::path& path, std::string_view content,
                          std::int64_t modifiedUnixSeconds) {
    // The temporary stream closes at the end of this statement, so the content is on file before
    // openServed sets the time; a later flush would change it again.
    std::ofstream(path, std::ios::binary) << content;
    return openServed(path, modifiedUnixSeconds);
}

// Offset 0 gives 'a'; offset 251 gives 21 + 1, so 'w'. The whole pattern repeats after 23 * 753 =
// 17319 bytes.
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
        // Pieces of 1 MiB keep memory small for large files; a size of 1.5 MiB is written as 1 MiB
        // and then 0.5 MiB, and size 0 leaves an empty file.
        for (std::uint64_t offset = 0; offset < size; offset += kPiece) {
            std::string piece = patternBytes(offset, std::min(kPiece, size - offset));
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        }
    }
    return openServed(path, modifiedUnixSeconds);
}

}  // namespace folvento::server::testing
