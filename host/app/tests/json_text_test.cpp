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

}  // namespace
}  // namespace folvento
