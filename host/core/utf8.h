#pragma once
// Reading UTF-8 that may be broken: Linux file names and page texts may hold
// any bytes, and each reader needs the same answer for a bad sequence.
#include <cstddef>
#include <string_view>

namespace folvento {

struct Utf8Character {
    char32_t codePoint;  // U+FFFD for a malformed sequence
    std::size_t length;  // bytes taken, at least 1
    bool valid;
};

inline constexpr char32_t replacementCharacter = 0xFFFD;

// The character at text[at] (at < text.size()). A malformed sequence
// (overlong, surrogate, past U+10FFFF, truncated) takes one byte only, so the
// bytes after it are read afresh.
constexpr Utf8Character decodeUtf8At(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    constexpr Utf8Character malformed{replacementCharacter, 1, false};
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1, true};

    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
        return malformed;
    }
    if (at + length > text.size()) return malformed;
    for (std::size_t index = 1; index < length; ++index) {
        const unsigned char continuation = byte(at + index);
        if ((continuation & 0xC0) != 0x80) return malformed;
        codePoint = (codePoint << 6) | (continuation & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < smallest || codePoint > 0x10FFFF || surrogate) return malformed;
    return {codePoint, length, true};
}

}  // namespace folvento
