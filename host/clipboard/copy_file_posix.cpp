#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "clipboard/copy_file.h"

namespace folvento::clipboard {

Result<CopyFile> CopyFile::createNew(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) return fail(Failure::fromErrno(errno, path.string()));
    return CopyFile(descriptor, path);
}

Status CopyFile::writeAt(std::int64_t offset, std::span<const std::byte> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::pwrite(static_cast<int>(descriptor_), bytes.data() + written, bytes.size() - written,
                                       static_cast<off_t>(offset + static_cast<std::int64_t>(written)));
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        const int error = count < 0 ? errno : EIO;
        // Best effort: the exporter's size stays right either way, and the next
        // chunk overwrites from the same offset.
        [[maybe_unused]] const int ignored = ::ftruncate(static_cast<int>(descriptor_), static_cast<off_t>(offset));
        return fail(Failure::fromErrno(error, path_.string()));
    }
    return {};
}

Status CopyFile::close() {
    const int descriptor = static_cast<int>(descriptor_);
    descriptor_ = -1;
    if (descriptor < 0) return {};
    // Linux releases the descriptor even when close fails; retrying could close
    // a descriptor another thread has just been given.
    if (::close(descriptor) != 0) return fail(Failure::fromErrno(errno, path_.string()));
    return {};
}

}  // namespace folvento::clipboard
