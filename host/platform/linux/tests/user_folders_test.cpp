/*
 * Checks where userCacheFolder places the cache for different values of XDG_CACHE_HOME and HOME.
 * The test changes the real environment of its process, so a guard object for each variable
 * remembers the value found at the start and puts it back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/browser_window.h"

namespace folvento::platform {
namespace {

// Restores one environment variable when the test ends.
class SavedVariable {
public:
    // The value is copied because a later setenv may invalidate the pointer getenv returned. The
    // name is kept only as a pointer, so it has to outlive the object; string literals do.
    explicit SavedVariable(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    // An empty optional means that the variable did not exist, which is not the same as existing
    // with an empty value. Being a destructor, this also runs when a failed assertion leaves the
    // test early.
    ~SavedVariable() {
        if (saved_) ::setenv(name_, saved_->c_str(), 1);
        else ::unsetenv(name_);
    }
    // A null pointer removes the variable, so the table can tell unset from empty.
    void set(const char* value) const {
        if (value) ::setenv(name_, value, 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(UserCacheFolder, FollowsTheXdgRules) {
    const SavedVariable cache("XDG_CACHE_HOME");
    const SavedVariable home("HOME");
    struct Case {
        const char* cache;
        const char* home;
        std::optional<std::string> folder;
    };
    // An absolute XDG_CACHE_HOME wins and is used as it stands. Otherwise ".cache" is added to
    // HOME, and without an absolute HOME there is no answer but a failure with a text.
    const Case cases[] = {
        {"/var/tmp/cache", "/home/ana", "/var/tmp/cache"},
        {nullptr, "/home/ana", "/home/ana/.cache"},
        {"", "/home/ana", "/home/ana/.cache"},               // empty counts as unset
        {"relativa/cache", "/home/ana", "/home/ana/.cache"},  // relative values are ignored
        {nullptr, nullptr, std::nullopt},
        {nullptr, "relativa", std::nullopt},
    };
    for (const auto& testCase : cases) {
        cache.set(testCase.cache);
        home.set(testCase.home);
        const auto folder = userCacheFolder();
        if (testCase.folder) {
            ASSERT_TRUE(folder.has_value()) << folder.error().text();
            EXPECT_EQ(folder->string(), *testCase.folder);
        } else {
            ASSERT_FALSE(folder.has_value());
            EXPECT_FALSE(folder.error().text().empty());
        }
    }
}

}  // namespace
}  // namespace folvento::platform
