/*
 * Checks which path firstLocalFile picks from the list of URIs that comes with a drop. Each row of
 * the table gives a list and the expected path, or no path when nothing in the list is a file of
 * this machine.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/file_drop.h"

namespace folvento::platform::linux_gtk {
namespace {

TEST(FirstLocalFile, TakesTheFirstFileOfThisMachine) {
    struct Case {
        const char* what;
        std::vector<std::string> uris;
        std::optional<std::string> path;
    };
    // The path comes back decoded: %20 is a space, %C3%B1 the two UTF-8 bytes of ñ, and %23 a #
    // that would otherwise begin a fragment. A web address does not end the search, but a file URI
    // with a foreign host name is not accepted.
    const std::vector<Case> cases = {
        {"percent-encoded name", {"file:///home/ana/Informe%20ca%C3%B1a%20%231.pdf"}, "/home/ana/Informe caña #1.pdf"},
        {"only the first of several", {"file:///a.pdf", "file:///b.pdf"}, "/a.pdf"},
        {"web addresses passed over", {"https://example.org/x.pdf", "file:///tmp/x.pdf"}, "/tmp/x.pdf"},
        {"localhost is this machine", {"file://localhost/tmp/x.pdf"}, "/tmp/x.pdf"},
        {"another machine's file", {"file://servidor/compartido/x.pdf"}, std::nullopt},
        {"relative, not a URI of a file", {"file:x.pdf"}, std::nullopt},
        {"nothing but web addresses", {"http://127.0.0.1:8000/a"}, std::nullopt},
        {"empty list", {}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        const auto file = firstLocalFile(testCase.uris);
        if (testCase.path) {
            // Reading an empty optional is undefined, so the test stops here instead of going on
            // to the comparison.
            ASSERT_TRUE(file.has_value()) << testCase.what;
            EXPECT_EQ(file->string(), *testCase.path) << testCase.what;
        } else {
            EXPECT_FALSE(file.has_value()) << testCase.what << ": " << file.value_or("").string();
        }
    }
}

}  // namespace
}  // namespace folvento::platform::linux_gtk
