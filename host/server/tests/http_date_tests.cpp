/*
 * Checks formatHttpDate and parseHttpDate against fixed pairs of Unix seconds and date text.
 * Formatting is tested first, including both sides of the epoch and the largest input, then a
 * table feeds the parser valid spellings and near misses. The last test chains the two functions,
 * so a disagreement between them shows even where no literal text is listed.
 */
#include <gtest/gtest.h>

#include "server/http_date.h"

namespace folvento::server {
namespace {

TEST(HttpDate, formats_imf_fixdate) {
    EXPECT_EQ(formatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(formatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    // One second before the epoch lies in the previous day, at second 86399; a division that
    // rounds towards zero would put it in 1970.
    EXPECT_EQ(formatHttpDate(-1), "Wed, 31 Dec 1969 23:59:59 GMT");
    EXPECT_EQ(formatHttpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
    EXPECT_EQ(formatHttpDate(1700000000), "Tue, 14 Nov 2023 22:13:20 GMT");
    // The year has four digits, so larger values are held at the last second of 9999, which is
    // 253402300799.
    EXPECT_EQ(formatHttpDate(INT64_MAX), "Fri, 31 Dec 9999 23:59:59 GMT");
}

TEST(HttpDate, reads_the_three_forms_and_nothing_else) {
    const std::vector<std::pair<const char*, std::optional<std::int64_t>>> cases{
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
        {"Sun Nov  6 08:49:37 1994", 784111777},
        {"Tue, 29 Feb 2000 00:00:00 GMT", 951782400},
        {"Monday, 01-Jan-01 00:00:00 GMT", 978307200},  // two-digit 01 is 2001
        {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 gmt", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT ", std::nullopt},
        {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 94 08:49:37 GMT", std::nullopt},
        {"Sun, 31 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 29 Feb 1900 00:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT, Sun, 06 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun Nov 6 08:49:37 1994", std::nullopt},
        {"1994-11-06T08:49:37Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        // Names the failing text, since the assertion is the same line for all rows.
        SCOPED_TRACE(text);
        EXPECT_EQ(parseHttpDate(text), expected);
    }
}

TEST(HttpDate, a_formatted_date_reads_back) {
    // -86401 is 30 Dec 1969 23:59:59, more than one whole day before the epoch.
    for (std::int64_t seconds : {std::int64_t{0}, std::int64_t{-86401}, std::int64_t{1700000000},
                                 std::int64_t{253402300799}}) {
        EXPECT_EQ(parseHttpDate(formatHttpDate(seconds)), seconds);
    }
}

}  // namespace
}  // namespace folvento::server
