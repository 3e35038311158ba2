// The Linux side of a download's file: the exclusive create and what errno
// values tell the page.
#include "platform/linux/download_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/download_rules.h"
#include "platform/tests/temporary_folder.h"

namespace folvento::platform::linux_gtk {
namespace {

namespace fs = std::filesystem;

TEST(DownloadFailure, FileErrorsBecomeWhatTheUserCanDoAboutThem) {
    struct Case {
        int errorNumber;
        DownloadProblem problem;
    };
    const Case cases[] = {
        {ENOSPC, DownloadProblem::noSpace},
        {EDQUOT, DownloadProblem::noSpace},   // the user's quota is as full as a disk
        {EACCES, DownloadProblem::notWritable},
        {EPERM, DownloadProblem::notWritable},
        {EROFS, DownloadProblem::notWritable},
        {ENOTDIR, DownloadProblem::notAFolder},
        {EEXIST, DownloadProblem::notAFolder},  // creating the folder where a file is
        {ENOENT, DownloadProblem::notWritten},  // the folder went away meanwhile
        {EIO, DownloadProblem::notWritten},
    };
    for (const auto& c : cases) EXPECT_EQ(downloadProblemOfErrno(c.errorNumber), c.problem) << c.errorNumber;
}

TEST(ReserveFreeFile, ADanglingLinkCountsAsTaken) {
    const TemporaryFolder folder;
    // O_EXCL does not follow the link, so nothing is created where it points.
    fs::create_symlink(folder.path() / "destino", folder.path() / "x.pdf");
    const auto reserved = reserveFreeFile(folder.path(), "x.pdf");
    ASSERT_TRUE(reserved.has_value()) << reserved.error().text();
    EXPECT_EQ(*reserved, folder.path() / "x (1).pdf");
    EXPECT_FALSE(fs::exists(folder.path() / "destino"));
}

}  // namespace
}  // namespace folvento::platform::linux_gtk
