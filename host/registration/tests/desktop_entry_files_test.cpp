/*
 * Checks the desktop entry functions against real files in a temporary folder. The fixture points
 * the environment at that folder and puts a script in place of the refresh tool, which logs its
 * arguments for the tests to compare. Tests that reach GIO run their bodies in a forked child and
 * report back through its exit code, while the fixture's set-up and clean-up stay in the parent.
 * The last tests use the real desktop tools and are skipped where these are not installed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef FOLVENTO_HAVE_GIO
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#endif

#include "registration/desktop_entry.h"
#include "registration/desktop_entry_files.h"
#include "registration/registration.h"

namespace folvento::registration {
namespace {
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a comparison with the expected text fails
// instead of throwing.
std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A missing file gives no lines, which lets the launch test poll for a file that has not been
// written yet.
std::vector<std::string> linesOf(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

unsigned modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // The mask drops the file type and keeps the permission, set-id and sticky bits, so a mode
    // such as 0644 is compared exactly.
    return status.st_mode & 07777;
}

// The stream is a temporary, so the script is written and closed before it is made executable.
void writeScript(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

// Sets an environment variable for the test's duration.
class ScopedVariable {
public:
    // No value removes the variable for the duration, which is a different case from setting it to
    // an empty string.
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a string, since the text behind getenv's pointer may not survive the setenv
        // or unsetenv below.
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (saved_) ::setenv(name_, saved_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> saved_;
};

// Each test has a desktop of its own: home, data and configuration folders,
// the system's included, so that neither an installed package nor the
// machine's handlers for PDFs are seen, and no default is written outside it.
class DesktopEntryFilesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the string holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "registration-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // Not created here, so that the tests can see which mode it gets from the code under test.
        // The spaces check that paths are passed on whole.
        dataHome = root / "datos de usuario";
        folder = dataHome / "applications";
        fakeTools = root / "tools";
        fs::create_directory(fakeTools);
        for (const char* own : {"casa", "datos del sistema", "configuración", "configuración del sistema"})
            fs::create_directory(root / own);
        // Records how the refresh tool was started: the count, then each argument.
        writeScript(fakeTools / "update-desktop-database",
                    "printf '%s\\n' \"$#\" \"$@\" >> '" + (root / "refreshed").string() + "'");
        // Only the fake tool's folder is searched, so the real update-desktop-database is not
        // started unless a test changes PATH.
        variables.emplace_back("PATH", fakeTools.string());
        variables.emplace_back("HOME", (root / "casa").string());
        variables.emplace_back("XDG_DATA_HOME", dataHome.string());
        variables.emplace_back("XDG_DATA_DIRS", (root / "datos del sistema").string());
        variables.emplace_back("XDG_CONFIG_HOME", (root / "configuración").string());
        variables.emplace_back("XDG_CONFIG_DIRS", (root / "configuración del sistema").string());
    }

    void TearDown() override {
        while (!variables.empty()) variables.pop_back();
        // Taking an error code keeps a failed clean-up from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // GLib reads the data and configuration folders once per process and
    // keeps them, so a test that reaches GIO runs in a child process forked
    // while this one has asked GLib nothing: it sees its own folders only.
    template <class Body>
    static void inOwnProcess(Body body) {
        // Failures recorded in the child do not reach the parent by themselves, so the child turns
        // them into exit code 1. A failed ASSERT only leaves the body, and HasFailure still sees
        // it. `_exit` runs no destructors and flushes no streams: the folder is left for the
        // parent's TearDown, and the fflush before it is what gets the failure messages printed.
        EXPECT_EXIT(
            {
                body();
                std::fflush(stdout);
                ::_exit(testing::Test::HasFailure() ? 1 : 0);
            },
            testing::ExitedWithCode(0), "");
    }

    fs::path entry() const { return folder / desktopEntryFileName; }

    fs::path root, dataHome, folder, fakeTools;
    // A list keeps its elements in place. A growing vector would copy them, and destroying the old
    // copies would restore the variables in the middle of SetUp.
    std::list<ScopedVariable> variables;  // restored in reverse
};

TEST_F(DesktopEntryFilesTest, addWritesTheEntryAndRefreshesTheDatabase) {
    inOwnProcess([&] {
        ASSERT_TRUE(addDesktopEntry("/opt/Folvento PDF/FolventoPDF", folder));

        EXPECT_EQ(contentsOf(entry()), *desktopEntryText("/opt/Folvento PDF/FolventoPDF"));
        // mkostemp creates the temporary file as 0600, so 0644 shows that the mode was widened on
        // the way to the final name.
        EXPECT_EQ(modeOf(entry()), 0644u);
        EXPECT_EQ(modeOf(dataHome), 0700u);
        EXPECT_EQ(modeOf(folder), 0700u);
        // One argument, spaces and all: started without a shell.
        EXPECT_EQ(linesOf(root / "refreshed"), (std::vector<std::string>{"1", folder.string()}));
        // The fake tool writes no cache into the folder, so the entry is the only file expected
        // there.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no temporary left";
    });
}

TEST_F(DesktopEntryFilesTest, addingAgainLeavesOneEntryWithTheCurrentPath) {
    inOwnProcess([&] {
        ASSERT_TRUE(addDesktopEntry("/opt/antes/FolventoPDF", folder));
        // The second add renames its file over the first one, so the old entry needs no removal
        // beforehand.
        ASSERT_TRUE(addDesktopEntry("/opt/después/FolventoPDF", folder));

        EXPECT_EQ(contentsOf(entry()), *desktopEntryText("/opt/después/FolventoPDF"));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    });
}

TEST_F(DesktopEntryFilesTest, removeDeletesTheEntryAndFailsWhenThereIsNone) {
    inOwnProcess([&] {
        ASSERT_TRUE(addDesktopEntry("/opt/FolventoPDF", folder));
        // The add has logged a refresh too; deleting the log leaves only the removal's own lines
        // for the check below.
        fs::remove(root / "refreshed");

        ASSERT_TRUE(removeDesktopEntry(folder));
        EXPECT_FALSE(fs::exists(entry()));
        EXPECT_EQ(linesOf(root / "refreshed"), (std::vector<std::string>{"1", folder.string()}));

        const Status again = removeDesktopEntry(folder);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().text(), "No hay ningún registro de Folvento PDF que retirar.");
        // Unlinking in a missing folder gives ENOENT, just as a missing file does, so this is a
        // failure as well.
        EXPECT_FALSE(removeDesktopEntry(root / "no existe"));
    });
}

TEST_F(DesktopEntryFilesTest, theIconGoesIntoTheUsersThemeAndLeavesWithTheEntry) {
    inOwnProcess([&] {
        ASSERT_TRUE(addDesktopEntry("/opt/FolventoPDF", folder));
        std::vector<fs::path> icons;
        for (int size : {16, 32, 48, 64, 128})
            icons.push_back(dataHome / "icons" / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps" /
                            "folventopdf.png");
        for (const auto& icon : icons) {
            // The first eight bytes of a PNG file are its fixed signature, so this shows that
            // image data was written without comparing whole pictures.
            EXPECT_EQ(contentsOf(icon).substr(0, 8), "\x89PNG\r\n\x1a\n") << icon;
            EXPECT_EQ(modeOf(icon), 0644u);
        }
        ASSERT_TRUE(removeDesktopEntry(folder));
        for (const auto& icon : icons) EXPECT_FALSE(fs::exists(icon)) << icon;
    });
}

TEST_F(DesktopEntryFilesTest, aMissingOrFailingRefreshToolDoesNotFailTheRegistration) {
    inOwnProcess([&] {
        // The tool starts and exits with 3; its status is collected but not looked at.
        writeScript(fakeTools / "update-desktop-database", "exit 3");
        EXPECT_TRUE(addDesktopEntry("/opt/FolventoPDF", folder));

        // The folder does not exist, so here the tool cannot be started at all, unlike the failing
        // run above.
        ScopedVariable noTools("PATH", (root / "vacío").string());
        EXPECT_TRUE(addDesktopEntry("/opt/FolventoPDF", folder));
        EXPECT_TRUE(removeDesktopEntry(folder));
    });
}

TEST_F(DesktopEntryFilesTest, aPathTheEntryCannotCarryWritesNothing) {
    // The entry's text is built before icons, folders or GIO are touched, so this failure leaves
    // nothing behind and needs no process of its own.
    EXPECT_FALSE(addDesktopEntry("/opt/a\nb/FolventoPDF", folder));
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(DesktopEntryFilesTest, aFileWhereTheFolderShouldBeFailsWithThePlatformText) {
    inOwnProcess([&] {
        // With the data folder present and a plain file named "applications" in it, the icons can
        // still be written next to it, and the failure comes from making the folder.
        fs::create_directories(dataHome);
        std::ofstream(folder) << "x";
        const Status added = addDesktopEntry("/opt/FolventoPDF", folder);
        ASSERT_FALSE(added);
        EXPECT_EQ(added.error().text(), folder.string() + ": Not a directory");
    });
}

TEST_F(DesktopEntryFilesTest, theFolderFollowsTheBaseDirectoryRules) {
    EXPECT_EQ(applicationsFolder(), folder);

    // Replaces the fixture's HOME until the end of the test. Each block below changes
    // XDG_DATA_HOME alone and restores it on leaving, so the cases do not affect one another.
    ScopedVariable home("HOME", "/home/ana");
    {
        ScopedVariable unset("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(applicationsFolder(), fs::path("/home/ana/.local/share/applications"));
    }
    {
        ScopedVariable relative("XDG_DATA_HOME", "datos");
        EXPECT_EQ(applicationsFolder(), fs::path("/home/ana/.local/share/applications"));
    }
    {
        ScopedVariable empty("XDG_DATA_HOME", "");
        EXPECT_EQ(applicationsFolder(), fs::path("/home/ana/.local/share/applications"));
    }
    ScopedVariable noXdg("XDG_DATA_HOME", std::nullopt);
    // With neither variable set there is no folder to fall back on, so the call must fail rather
    // than return a relative path.
    ScopedVariable noHome("HOME", std::nullopt);
    EXPECT_FALSE(applicationsFolder());
}

TEST_F(DesktopEntryFilesTest, registeringFromARenamedExecutableWritesNothing) {
    // This test program is not called FolventoPDF.
    const Status added = registerOpenWith(Action::add);
    // The fixture's system data folder holds no entry, so the check for an installed package
    // passes and the name check is the one that refuses.
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().text(), "Conserva el nombre FolventoPDF antes de registrar la aplicación.");
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(DesktopEntryFilesTest, removingWorksWhateverTheExecutableIsCalled) {
    inOwnProcess([&] {
        ASSERT_TRUE(addDesktopEntry("/opt/FolventoPDF", folder));
        // Removal finds the same folder through XDG_DATA_HOME and does not look up the running
        // executable.
        EXPECT_TRUE(registerOpenWith(Action::remove));
        EXPECT_FALSE(fs::exists(entry()));
    });
}

// A folder name that needs every kind of escaping.
const std::string awkwardFolder = R"(Mis "raros" $HOME `x` 'y' a\b & ñ)";

TEST_F(DesktopEntryFilesTest, theEntryPassesTheDesktopFileValidator) {
    if (!fs::exists("/usr/bin/desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed";
    inOwnProcess([&] {
        // The program need not exist, because only its path goes into the entry.
        ASSERT_TRUE(addDesktopEntry(root / awkwardFolder / "FolventoPDF", folder));

        const std::string report = (root / "validation").string();
        const std::string command =
            "/usr/bin/desktop-file-validate '" + entry().string() + "' > '" + report + "' 2>&1";
        // The tool is given by its full path, as PATH holds only the fake one. The empty report
        // expected next rules out warnings that leave the exit code at 0.
        EXPECT_EQ(std::system(command.c_str()), 0) << contentsOf(report);
        EXPECT_EQ(contentsOf(report), "");
    });
}

#ifdef FOLVENTO_HAVE_GIO
// GIO reads the folder the way file managers do: the entry must be listed for
// PDFs and must start the program with the chosen file as its one argument.
TEST_F(DesktopEntryFilesTest, aFileManagerOffersTheEntryAndPassesThePdfAsOneArgument) {
    // GIO finds handlers of a type only through the cache the real tool writes.
    if (!fs::exists("/usr/bin/update-desktop-database")) GTEST_SKIP() << "update-desktop-database is not installed";
    inOwnProcess([&] {
        // Replaces the fixture's PATH, so that addDesktopEntry starts the real tool and the cache
        // gets written.
        ScopedVariable realTools("PATH", "/usr/bin:/bin");
        const fs::path programFolder = root / awkwardFolder;
        fs::create_directories(programFolder);
        const fs::path launched = root / "launched";
        // This script takes the program's place and records the argument count, then each
        // argument, so a path split at its spaces would show up as a count above 1.
        writeScript(programFolder / "FolventoPDF", "printf '%s\\n' \"$#\" \"$@\" > '" + launched.string() + "'");
        ASSERT_TRUE(addDesktopEntry(programFolder / "FolventoPDF", folder));
        const fs::path pdf = root / "Mi factura de 2024 (copia).pdf";
        std::ofstream(pdf) << "%PDF-1.4\n";

        GDesktopAppInfo* found = nullptr;
        GList* handlers = g_app_info_get_all_for_type("application/pdf");
        for (GList* item = handlers; item; item = item->next) {
            GAppInfo* handler = G_APP_INFO(item->data);
            // Freeing the list releases its handlers, so the match takes a reference of its own to
            // stay valid after that.
            if (g_strcmp0(g_app_info_get_id(handler), desktopEntryFileName.data()) == 0)
                found = G_DESKTOP_APP_INFO(g_object_ref(handler));
        }
        g_list_free_full(handlers, g_object_unref);
        ASSERT_NE(found, nullptr) << "not offered for application/pdf";
        EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(found)), "Folvento PDF");
        EXPECT_FALSE(g_app_info_should_show(G_APP_INFO(found))) << "kept out of application menus";
        // The string is newly allocated and must be freed, while the icon still belongs to the
        // application info.
        gchar* icon = g_icon_to_string(g_app_info_get_icon(G_APP_INFO(found)));
        EXPECT_STREQ(icon, "folventopdf");
        g_free(icon);

        GFile* file = g_file_new_for_path(pdf.c_str());
        GList* files = g_list_append(nullptr, file);
        GError* error = nullptr;
        const gboolean started = g_app_info_launch(G_APP_INFO(found), files, nullptr, &error);
        // Frees the list's links only; the file is released separately.
        g_list_free(files);
        g_object_unref(file);
        g_object_unref(found);
        ASSERT_TRUE(started) << (error ? error->message : "");

        // The launch returns without waiting for the script, so its output is polled for up to 100
        // × 50 ms, or 5 seconds. Two lines are complete output: the count and the path.
        for (int wait = 0; wait < 100 && linesOf(launched).size() < 2; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(linesOf(launched), (std::vector<std::string>{"1", pdf.string()}));
    });
}
#endif

}  // namespace
}  // namespace folvento::registration
