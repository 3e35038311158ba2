/*
 * Checks that bytes become lowercase hex text and that drawn run tokens have a fixed shape and
 * differ between two draws.
 */
#include <gtest/gtest.h>

#include <array>

#include "server/run_token.h"

namespace folvento::server {
namespace {

TEST(RunToken, hex_is_lowercase_high_nibble_first) {
    // 0x0f must keep its leading zero, and 0xa5 must give "a5" and not "5a".
    const std::array<std::byte, 4> bytes{std::byte{0x00}, std::byte{0x0f}, std::byte{0xa5}, std::byte{0xff}};
    EXPECT_EQ(formatHex(bytes), "000fa5ff");
    EXPECT_EQ(formatHex({}), "");
}

TEST(RunToken, a_token_is_48_lowercase_hex_digits_and_new_each_time) {
    auto first = drawRunToken();
    auto second = drawRunToken();
    ASSERT_TRUE(first.has_value()) << first.error().text();
    ASSERT_TRUE(second.has_value());
    // Two digits for a byte, so 48 digits carry 24 bytes.
    EXPECT_EQ(first->size(), 48u);
    EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos) << *first;
    EXPECT_NE(*first, *second);
}

}  // namespace
}  // namespace folvento::server
