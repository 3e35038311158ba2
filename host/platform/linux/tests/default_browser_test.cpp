// The desktop's own handler lookup, against a desktop of the test's making:
// one handler for https: that writes down the address it was given and the
// language settings it started with, and none for mailto:. Its own program,
// since GIO reads the desktop files once per process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/default_browser.h"
#include "platform/system_language.h"

namespace folvento::platform {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DefaultBrowser : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new fs::path(fs::temp_directory_path() / ("folvento-navegador-" + std::to_string(::getpid())));
        const fs::path& root = *folder_;
        fs::remove_all(root);
        // Renamed into place, so that the test never reads a half-written file.
        const fs::path handler = root / "registrar-enlace";
        writeFile(handler,
                  "#!/bin/sh\n"
                  "printf '%s|%s|%s' \"${LANGUAGE-sin}\" \"${LC_ALL-sin}\" \"${LC_MESSAGES-sin}\" > \"$0.idioma\"\n"
                  "printf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.abierto\"\n");
        fs::permissions(handler, fs::perms::owner_all);
        writeFile(root / "data" / "applications" / "registro-enlaces.desktop",
                  "[Desktop Entry]\nType=Application\nName=Registro de enlaces\nExec=" + handler.string() +
                      " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
        writeFile(root / "config" / "mimeapps.list",
                  "[Default Applications]\nx-scheme-handler/https=registro-enlaces.desktop\n");
        // Only this desktop: none of the machine's own handlers is seen.
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root / "sin-datos").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root / "sin-config").c_str(), 1);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder_);
        delete folder_;
    }

    static fs::path openedFile() { return *folder_ / "registrar-enlace.abierto"; }
    static fs::path languageFile() { return *folder_ / "registrar-enlace.idioma"; }

    // The handler runs on its own, after the call has returned.
    static std::string waitForOpened() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(openedFile()) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return readFile(openedFile());
    }

    static fs::path* folder_;
};

fs::path* DefaultBrowser::folder_ = nullptr;

TEST_F(DefaultBrowser, the_schemes_handler_receives_the_address_unchanged) {
    fs::remove(openedFile());
    const std::string url = "https://ejemplo.org/a?b=1&c=%20d#e";
    const Status outcome = openInDefaultBrowser(url);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().text();
    EXPECT_EQ(waitForOpened(), url);
}

TEST_F(DefaultBrowser, a_scheme_without_handler_fails_with_the_users_text) {
    const Status outcome = openInDefaultBrowser("mailto:ana@ejemplo.org");
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().text(), linkNotOpenedText);
}

TEST_F(DefaultBrowser, the_browser_gets_the_users_language_not_the_viewers_spanish) {
    ::setenv("LANG", "C", 1);
    ::setenv("LANGUAGE", "fr_FR:fr", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    useSpanishTexts();
    // The viewer itself now asks for Spanish, in a messages locale that lets it.
    EXPECT_STREQ(std::getenv("LANGUAGE"), "es_ES:es");
    EXPECT_STREQ(std::getenv("LC_MESSAGES"), "C.UTF-8");

    fs::remove(openedFile());
    const Status outcome = openInDefaultBrowser("https://ejemplo.org/");
    ASSERT_TRUE(outcome.has_value()) << outcome.error().text();
    EXPECT_EQ(waitForOpened(), "https://ejemplo.org/");
    EXPECT_EQ(readFile(languageFile()), "fr_FR:fr|sin|sin");
}

}  // namespace
}  // namespace folvento::platform
