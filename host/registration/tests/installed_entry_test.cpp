/*
 * Checks the search for a desktop entry across a colon-separated list of data folders, and the
 * refusal to register that depends on it. The fixture builds three data folders on disk: one
 * without the entry, one with it as a file, and one with a folder in its place. The tests pass
 * their paths as list items.
 */
#include "registration/installed_entry.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/failure.h"

namespace folvento::registration {
namespace {
namespace fs = std::filesystem;

class InstalledEntry : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time from deleting each other's
        // tree.
        root_ = fs::temp_directory_path() / ("folvento-installed-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "empty" / "applications");
        fs::create_directories(root_ / "system" / "applications");
        std::ofstream(root_ / "system" / "applications" / "app.desktop") << "[Desktop Entry]\n";
        fs::create_directories(root_ / "folder" / "applications" / "app.desktop");
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string dir(const char* name) const { return (root_ / name).string(); }
    fs::path root_;
};

TEST_F(InstalledEntry, found_in_any_data_folder_and_only_as_a_file) {
    // The entry sits only in the second item, so the search must go on past a folder without it.
    EXPECT_EQ(installedEntry(dir("empty") + ":" + dir("system") + "/", "app.desktop"),
              fs::path(dir("system") + "/") / "applications" / "app.desktop");
    EXPECT_EQ(installedEntry(dir("empty"), "app.desktop"), std::nullopt);
    // A folder of that name is no entry.
    EXPECT_EQ(installedEntry(dir("folder"), "app.desktop"), std::nullopt);
    // Relative folders are skipped, as the base-directory rules say, and empty items are harmless.
    EXPECT_EQ(installedEntry("::relative:" + dir("empty"), "app.desktop"), std::nullopt);
}

TEST_F(InstalledEntry, registration_is_refused_politely_only_where_the_package_is_installed) {
    // ASSERT stops the test here if nothing was refused, because the lines after it read an error
    // that only a failed Status holds.
    const Status refused = refuseWhenInstalled(dir("system"), "app.desktop");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text().find("ya está instalado"), std::string::npos);
    EXPECT_NE(refused.error().text().find("--quitar"), std::string::npos);
    EXPECT_TRUE(refuseWhenInstalled(dir("empty"), "app.desktop"));
}

}  // namespace
}  // namespace folvento::registration
