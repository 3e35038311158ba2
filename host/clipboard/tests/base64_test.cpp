#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clipboard/base64.h"

namespace folvento::clipboard {
namespace {

std::vector<std::byte> bytesOf(std::string_view text) {
    std::vector<std::byte> bytes;
    for (char c : text) bytes.push_back(static_cast<std::byte>(c));
    return bytes;
}

struct ValidCase {
    std::string text;
    std::string decoded;
};

class ValidBase64Test : public testing::TestWithParam<ValidCase> {};

TEST_P(ValidBase64Test, decodes) {
    std::vector<std::byte> bytes{std::byte{1}};  // replaced, not appended to
    ASSERT_TRUE(decodeBase64(GetParam().text, bytes));
    EXPECT_EQ(bytes, bytesOf(GetParam().decoded));
}

INSTANTIATE_TEST_SUITE_P(Texts, ValidBase64Test,
                         testing::Values(ValidCase{"", ""}, ValidCase{"QUJD", "ABC"}, ValidCase{"QUI=", "AB"},
                                         ValidCase{"QQ==", "A"}, ValidCase{"QUJDRA==", "ABCD"},
                                         ValidCase{"+/+/", "\xFB\xFF\xBF"},
                                         ValidCase{"AP8A", std::string("\x00\xFF\x00", 3)}));

struct InvalidCase {
    std::string text;
    int position;  // counted from 1
};

class InvalidBase64Test : public testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidBase64Test, namesTheFirstBadCharacter) {
    std::vector<std::byte> bytes;
    auto decoded = decodeBase64(GetParam().text, bytes);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().text(),
              "Texto Base64 no válido en el carácter " + std::to_string(GetParam().position) + ".");
    EXPECT_TRUE(bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InvalidBase64Test,
    testing::Values(
        // Padding is required: the missing character is named.
        InvalidCase{"QUJ", 4}, InvalidCase{"QQ", 3}, InvalidCase{"QQ=", 4}, InvalidCase{"Q", 2},
        InvalidCase{"QUJDQ", 6},
        // Padding in the wrong place, or data after it.
        InvalidCase{"=QUJ", 1}, InvalidCase{"Q===", 2}, InvalidCase{"QQ=A", 4}, InvalidCase{"QQ==QUJD", 5},
        InvalidCase{"QUI=QUJD", 5}, InvalidCase{"QUI==", 5},
        // No whitespace and no URL-safe alphabet.
        InvalidCase{"QUJD QUJD", 5}, InvalidCase{"QUJD\n", 5}, InvalidCase{"QUJD\r\nQUJD", 5},
        InvalidCase{"QU-D", 3}, InvalidCase{"QU_D", 3}, InvalidCase{"QUJ\xC3\xA9", 4},
        InvalidCase{std::string("QU\0D", 4), 3},
        // Non-zero bits under the padding would give a second reading of "A" and "AB".
        InvalidCase{"QR==", 2}, InvalidCase{"QUJ=", 3}));

}  // namespace
}  // namespace folvento::clipboard
