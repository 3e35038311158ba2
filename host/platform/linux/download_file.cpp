#include "platform/linux/download_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/download_rules.h"

namespace folvento::platform {

namespace linux_gtk {

DownloadProblem downloadProblemOfErrno(int errorNumber) {
    switch (errorNumber) {
        case ENOSPC:
        case EDQUOT:
            return DownloadProblem::noSpace;
        case EACCES:
        case EPERM:
        case EROFS:
            return DownloadProblem::notWritable;
        case ENOTDIR:
        case EEXIST:  // a file of the folder's name, when creating it
            return DownloadProblem::notAFolder;
        default:
            return DownloadProblem::notWritten;
    }
}

}  // namespace linux_gtk

std::expected<bool, DownloadProblem> createEmptyFile(const std::filesystem::path& path) {
    // O_EXCL does not follow a dangling link: its name counts as taken.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
        ::close(descriptor);
        return true;
    }
    if (errno == EEXIST) return false;
    return std::unexpected(linux_gtk::downloadProblemOfErrno(errno));
}

}  // namespace folvento::platform
