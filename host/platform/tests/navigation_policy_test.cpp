#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/navigation_policy.h"

namespace folvento::platform {
namespace {

constexpr const char* kOrigin = "http://127.0.0.1:43125";

TEST(NavigationPolicy, OnlyTheWindowsOwnOriginIsShown) {
    struct Case {
        const char* uri;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:43125/0123abcd/", true},
        {"http://127.0.0.1:43125/0123abcd/tools/firma/index.html?x=1#y", true},
        {"HTTP://127.0.0.1:43125/", true},                    // scheme case does not make another origin
        {"http://127.0.0.1:43126/", false},                   // another port
        {"http://127.0.0.1/", false},                         // default port 80
        {"https://127.0.0.1:43125/", false},                  // another scheme
        {"http://localhost:43125/", false},                   // same machine, other host name
        {"http://127.0.0.1:43125.evil.example/", false},
        {"http://127.0.0.1:43125@evil.example/", false},      // user-info trick
        {"file:///etc/passwd", false},
        {"file:///home/ana/x.pdf", false},                    // what a dropped file opens
        {"data:text/html,<p>x</p>", false},
        {"javascript:alert(1)", false},
        {"blob:http://127.0.0.1:43125/5b0a-uuid", true},      // a download of a generated file
        {"blob:http://127.0.0.1:9/5b0a-uuid", false},
        {"blob:null/5b0a-uuid", false},
        {"about:blank", true},
        {"about:srcdoc", true},
        {"about:config", false},
        {"", false},
        {"not a uri", false},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(isAllowedNavigation(testCase.uri, kOrigin), testCase.allowed) << testCase.uri;
    }
}

TEST(NavigationPolicy, OriginsAreNormalised) {
    EXPECT_EQ(originOf("HTTP://LocalHost/a"), "http://localhost:80");
    EXPECT_EQ(originOf("https://x.example:8443/"), "https://x.example:8443");
    EXPECT_EQ(originOf("file:///x"), std::nullopt);
    EXPECT_EQ(originOf("about:blank"), std::nullopt);
}

}  // namespace
}  // namespace folvento::platform
