/*
 * Opens, inspects and reads a file through one POSIX descriptor, and returns a failed system call
 * as a failure made from errno. Reads go through pread, which leaves the descriptor's file
 * position alone.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/read_only_file.h"

namespace folvento {

Result<ReadOnlyFile> ReadOnlyFile::open(const std::filesystem::path& path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; the regular-file check comes after.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Only this failure names the path; the object does not keep it for later ones.
    if (descriptor < 0) return fail(Failure::fromErrno(errno, path.string()));
    return ReadOnlyFile(descriptor);
}

void ReadOnlyFile::close() {
    if (descriptor_ >= 0) ::close(static_cast<int>(descriptor_));
    // With -1 stored, a second close(), such as the destructor's, does nothing.
    descriptor_ = -1;
}

Result<FileInfo> ReadOnlyFile::info() const {
    struct stat status {};
    if (::fstat(static_cast<int>(descriptor_), &status) != 0) return fail(Failure::fromErrno(errno));
    return FileInfo{
        .isRegular = S_ISREG(status.st_mode),
        .size = static_cast<std::uint64_t>(status.st_size),
        .modifiedUnixSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec),
    };
}

Result<std::size_t> ReadOnlyFile::readAt(std::uint64_t offset, std::span<std::byte> buffer) const {
    for (;;) {
        ssize_t got = ::pread(static_cast<int>(descriptor_), buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        // A signal that arrives before any byte was read gives EINTR, and the same read is tried
        // again.
        if (errno != EINTR) return fail(Failure::fromErrno(errno));
    }
}

}  // namespace folvento
