#include <gtest/gtest.h>

#include "server/byte_ranges.h"

namespace folvento::server {
namespace {

using Ranges = std::vector<ByteRange>;

struct RangeCase {
    const char* value;
    std::uint64_t size;
    RangeRequest expected;
};

std::string describe(const RangeRequest& request) {
    if (std::holds_alternative<IgnoreRange>(request)) return "ignore";
    if (std::holds_alternative<UnsatisfiableRange>(request)) return "unsatisfiable";
    std::string text;
    for (const auto& range : std::get<Ranges>(request))
        text += std::to_string(range.first) + "+" + std::to_string(range.length) + " ";
    return text;
}

TEST(ByteRanges, range_headers_are_read_as_rfc_9110_says) {
    const std::vector<RangeCase> cases{
        {"bytes=0-99", 1000, Ranges{{0, 100}}},
        {"bytes=100-", 1000, Ranges{{100, 900}}},
        {"bytes=-100", 1000, Ranges{{900, 100}}},
        {"bytes=-5000", 1000, Ranges{{0, 1000}}},          // suffix longer than the file: all of it
        {"bytes=900-5000", 1000, Ranges{{900, 100}}},      // last position cut to the end
        {"bytes=999-999", 1000, Ranges{{999, 1}}},
        {"bytes=0-0,-1", 1000, Ranges{{0, 1}, {999, 1}}},  // order kept
        {"bytes= 0-0 , , 5-6 ", 1000, Ranges{{0, 1}, {5, 2}}},  // empty list elements and spaces
        {"BYTES=0-0", 1000, Ranges{{0, 1}}},
        {"bytes=0-99999999999999999999999", 1000, Ranges{{0, 1000}}},  // beyond 64 bits saturates
        {"bytes=0-0,2000-3000", 1000, Ranges{{0, 1}}},  // unsatisfiable parts are left out
        {"bytes=1000-", 1000, UnsatisfiableRange{}},
        {"bytes=99999999999999999999999-", 1000, UnsatisfiableRange{}},
        {"bytes=-0", 1000, UnsatisfiableRange{}},
        {"bytes=1000-1001,-0", 1000, UnsatisfiableRange{}},
        {"bytes=5-4", 1000, IgnoreRange{}},     // last before first: invalid
        {"bytes=0-1,5-4", 1000, IgnoreRange{}}, // one invalid part spoils the header
        {"bytes=", 1000, IgnoreRange{}},
        {"bytes=,", 1000, IgnoreRange{}},
        {"bytes=a-b", 1000, IgnoreRange{}},
        {"bytes=1", 1000, IgnoreRange{}},
        {"bytes=+1-2", 1000, IgnoreRange{}},
        {"bytes=-", 1000, IgnoreRange{}},
        {"bytes=0 -1", 1000, IgnoreRange{}},
        {"pages=0-1", 1000, IgnoreRange{}},
        {"0-1", 1000, IgnoreRange{}},
        {"bytes=0-", 0, IgnoreRange{}},          // an empty file is sent whole
        {"bytes=0-,0-", 1000, IgnoreRange{}},    // more than the whole: send the whole once
        {"bytes=0-499,500-999", 1000, Ranges{{0, 500}, {500, 500}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " of " + std::to_string(c.size));
        EXPECT_EQ(describe(parseRangeHeader(c.value, c.size)), describe(c.expected));
    }
}

TEST(ByteRanges, more_than_64_parts_are_ignored) {
    std::string value = "bytes=";
    for (int i = 0; i < 64; ++i) value += std::to_string(i) + "-" + std::to_string(i) + ",";
    EXPECT_EQ(std::get<Ranges>(parseRangeHeader(value, 1000)).size(), 64u);
    EXPECT_TRUE(std::holds_alternative<IgnoreRange>(parseRangeHeader(value + "64-64", 1000)));
}

}  // namespace
}  // namespace folvento::server
