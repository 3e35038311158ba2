/*
 * Checks on a real file system that makePrivateFolderTree creates each missing folder with mode
 * 0700, leaves existing ones as they are, and reports a file that blocks the path. Each test works
 * below its own mkdtemp folder, removed by the destructor.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/private_folder.h"

namespace folvento {
namespace {

namespace fs = std::filesystem;

class PrivateFolder : public testing::Test {
protected:
    PrivateFolder() {
        // mkdtemp overwrites the X characters with the name it chose, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/folvento-private-folder-XXXXXX";
        root_ = ::mkdtemp(pattern);
    }
    ~PrivateFolder() override { fs::remove_all(root_); }

    static unsigned mode(const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        // Keeps the nine permission bits and drops the file type that st_mode also holds.
        return info.st_mode & 0777;
    }

    fs::path root_;
};

TEST_F(PrivateFolder, MissingFoldersAreCreatedForTheUserOnly) {
    const auto folder = root_ / "FolventoPDF" / "WebView2";
    ASSERT_TRUE(makePrivateFolderTree(folder));
    EXPECT_EQ(mode(root_ / "FolventoPDF"), 0700u);
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_TRUE(makePrivateFolderTree(folder)) << "an existing folder is fine";
}

TEST_F(PrivateFolder, ExistingFoldersKeepTheirMode) {
    // The chmod that follows sets 0755 whatever the process's umask left on the new folder, so the
    // later comparison is exact.
    fs::create_directory(root_ / "shared");
    ::chmod((root_ / "shared").c_str(), 0755);
    ASSERT_TRUE(makePrivateFolderTree(root_ / "shared" / "own"));
    EXPECT_EQ(mode(root_ / "shared"), 0755u);
    EXPECT_EQ(mode(root_ / "shared" / "own"), 0700u);
}

TEST_F(PrivateFolder, AFileInTheWayIsReported) {
    std::ofstream(root_ / "file") << "x";
    const auto below = makePrivateFolderTree(root_ / "file" / "data");
    ASSERT_FALSE(below);
    // The error names the element that is in the way, not the deeper path that was asked for, so
    // both calls give the same text.
    EXPECT_EQ(below.error().text(), (root_ / "file").string() + ": Not a directory");
    const auto itself = makePrivateFolderTree(root_ / "file");
    ASSERT_FALSE(itself);
    EXPECT_EQ(itself.error().text(), (root_ / "file").string() + ": Not a directory");
}

}  // namespace
}  // namespace folvento
