/*
 * Checks the helpers that carry text into and out of JSON string literals, mostly through tables
 * of cases. jsonString quotes and escapes any bytes, jsonStringText reads one whole literal back
 * or gives no value, and jsonStringList joins escaped literals with commas. Together the first two
 * must return valid text unchanged.
 */
#include <gtest/gtest.h>

#include "core/json_text.h"

namespace folvento {
namespace {

TEST(JsonString, escapes_what_could_break_out_of_a_string_or_a_script) {
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"Informe.pdf", R"("Informe.pdf")"},
        {"año ñ €.pdf", "\"año ñ €.pdf\""},              // valid UTF-8 passes through
        {"a\"b\\c", R"("a\"b\\c")"},
        {"</script>", R"("\u003c/script>")"},
        {"line\nfeed\ttab\x01", R"("line\u000afeed\u0009tab\u0001")"},
        {"sep\u2028par\u2029", R"("sep\u2028par\u2029")"},
        {"bad\xff\xfe.pdf", R"("bad\ufffd\ufffd.pdf")"},   // not UTF-8
        {"\xc3", R"("\ufffd")"},                           // truncated sequence
        {"\xc0\xaf", R"("\ufffd\ufffd")"},                 // overlong "/"
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},       // surrogate half
        {"😀", "\"😀\""},
        {std::string("a\0b", 3), R"("a\u0000b")"},         // NUL is text, not the end
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(jsonString(input), expected) << input;
}

TEST(JsonStringText, reads_the_whole_string_and_marks_each_lone_surrogate_half) {
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        std::string literal;
        std::string expected;
    } cases[] = {
        {R"("QUJD\u0000!!!!")", std::string("QUJD\0!!!!", 9)},   // NUL is text, not the end
        {R"("a\ud800b")", "a" + replacement + "b"},               // lone high half
        {R"("\udc00\ud800")", replacement + replacement},         // halves in the wrong order
        {R"("\ud83d\ude00")", "😀"},                              // a pair is one character
        {"\"año 😀\"", "año 😀"},                                  // raw UTF-8
        {R"("\"\\\/\b\f\n\r\t\u00e9")", "\"\\/\b\f\n\r\té"},
        {R"("")", ""},
    };
    for (const auto& [literal, expected] : cases) EXPECT_EQ(jsonStringText(literal), expected) << literal;

    // A malformed literal gives no value rather than the part read so far. That covers missing or
    // stray quotes, unknown or short escapes, a raw control character and invalid UTF-8; in the
    // last entry the backslash escapes the final quote, so the string never closes.
    const std::string refused[] = {"", "\"", "abc", R"("a"b")", R"("\x")", R"("\u12")", R"("\u12g4")", "\"tab\there\"",
                                   "\"\xff\"", R"("end\")"};
    for (const auto& literal : refused) EXPECT_FALSE(jsonStringText(literal).has_value()) << literal;
    // The inverse of jsonString for any valid text.
    const std::string samples[] = {"Informe.pdf", "</script>\u2028", std::string("a\0b", 3), "línea\nfeed"};
    for (const auto& sample : samples) EXPECT_EQ(jsonStringText(jsonString(sample)), sample) << sample;
}

// The separator stands between elements only: one element has no comma after it and an empty list
// gives empty text.
TEST(JsonStringList, joins_escaped_literals_without_brackets) {
    EXPECT_EQ(jsonStringList({}), "");
    EXPECT_EQ(jsonStringList({"kwaUno"}), R"("kwaUno")");
    EXPECT_EQ(jsonStringList({"a", "b\"c"}), R"("a", "b\"c")");
}

}  // namespace
}  // namespace folvento
