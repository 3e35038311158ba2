/*
 * Writes each byte as two hex digits, keeping leading zeros: 0x0a becomes "0a", and n bytes give
 * 2n characters.
 */
#include "server/run_token.h"

namespace folvento::server {

std::string formatHex(std::span<const std::byte> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::byte byte : bytes) {
        auto value = std::to_integer<unsigned>(byte);
        text += kDigits[value >> 4];
        text += kDigits[value & 0x0f];
    }
    return text;
}

}  // namespace folvento::server
