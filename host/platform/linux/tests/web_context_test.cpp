/*
 * Checks that createPrivateFolder makes missing folders accessible to their owner alone, leaves
 * existing ones as they are, and reports a file that stands in the way. The tests work on the real
 * file system, each inside a fresh temporary folder that the fixture removes afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/web_context.h"

namespace folvento::platform::linux_gtk {
namespace {

namespace fs = std::filesystem;

class PrivateFolder : public testing::Test {
protected:
    PrivateFolder() {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/folvento-platform-XXXXXX";
        root_ = ::mkdtemp(pattern);
    }
    ~PrivateFolder() override { fs::remove_all(root_); }

    static unsigned mode(const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        // The mask drops the file type bits and leaves the nine permission bits, so 0700 can be
        // compared directly.
        return info.st_mode & 0777;
    }

    fs::path root_;
};

// Both levels are missing, and both must end up as 0700, not just the last one. The second call
// finds the folder in place and must succeed too.
TEST_F(PrivateFolder, MissingFoldersAreCreatedForTheUserOnly) {
    const auto folder = root_ / "FolventoPDF" / "WebView2";
    ASSERT_TRUE(createPrivateFolder(folder));
    EXPECT_EQ(mode(root_ / "FolventoPDF"), 0700u);
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_TRUE(createPrivateFolder(folder)) << "an existing folder is fine";
}

TEST_F(PrivateFolder, ExistingFoldersKeepTheirMode) {
    // The mode is set with a separate chmod because the umask would otherwise influence what the
    // new folder gets.
    fs::create_directory(root_ / "shared");
    ::chmod((root_ / "shared").c_str(), 0755);
    ASSERT_TRUE(createPrivateFolder(root_ / "shared" / "own"));
    EXPECT_EQ(mode(root_ / "shared"), 0755u);
    EXPECT_EQ(mode(root_ / "shared" / "own"), 0700u);
}

TEST_F(PrivateFolder, AFileInTheWayIsReported) {
    std::ofstream(root_ / "file") << "x";
    // A file is in the way in two positions: first as a parent of the requested folder, then as
    // the requested path itself. Both must fail, with a text that names the obstacle in the first
    // case and the reason in the second.
    const auto below = createPrivateFolder(root_ / "file" / "data");
    ASSERT_FALSE(below);
    EXPECT_NE(below.error().text().find("file"), std::string::npos) << below.error().text();
    const auto itself = createPrivateFolder(root_ / "file");
    ASSERT_FALSE(itself);
    EXPECT_NE(itself.error().text().find("Not a directory"), std::string::npos) << itself.error().text();
}

}  // namespace
}  // namespace folvento::platform::linux_gtk
