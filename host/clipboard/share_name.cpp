#include "clipboard/share_name.h"

#include <cstddef>

#include "clipboard/letter_digit.h"

namespace folvento::clipboard {
namespace {

constexpr std::size_t maximumCleanedCharacters = 50;

struct DecodedCharacter {
    char32_t codePoint;
    std::size_t length;  // bytes consumed, at least 1
};

constexpr char32_t notACharacter = 0xFFFD;

// One UTF-8 sequence; a malformed one (overlong, surrogate, out of range,
// truncated) consumes a single byte and yields U+FFFD.
DecodedCharacter decodeUtf8At(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};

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
        return {notACharacter, 1};
    }
    if (at + length > text.size()) return {notACharacter, 1};
    for (std::size_t index = 1; index < length; ++index) {
        const unsigned char continuation = byte(at + index);
        if ((continuation & 0xC0) != 0x80) return {notACharacter, 1};
        codePoint = (codePoint << 6) | (continuation & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < smallest || codePoint > 0x10FFFF || surrogate) return {notACharacter, 1};
    return {codePoint, length};
}

bool isKeptPunctuation(char32_t codePoint) {
    return codePoint == U' ' || codePoint == U'-' || codePoint == U'_' || codePoint == U'.';
}

// The name without the part from the last "." that follows the last slash or
// backslash.
std::string_view withoutExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return name;
    const std::size_t separator = name.find_last_of("/\\");
    if (separator != std::string_view::npos && separator > dot) return name;
    return name.substr(0, dot);
}

std::string_view trimSpacesAndDots(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" .");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" .");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string cleanShareName(std::string_view name) {
    const std::string_view stem = withoutExtension(name);
    std::string cleaned;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < stem.size() && characters < maximumCleanedCharacters; ++characters) {
        const DecodedCharacter decoded = decodeUtf8At(stem, at);
        if (isKeptPunctuation(decoded.codePoint) || isLetterOrDecimalDigit(decoded.codePoint)) {
            cleaned.append(stem.substr(at, decoded.length));
        } else {
            cleaned.push_back('_');
        }
        at += decoded.length;
    }
    const std::string_view trimmed = trimSpacesAndDots(cleaned);
    if (trimmed.empty()) return "Documento";
    return std::string(trimmed);
}

std::string copyFileName(std::string_view name) { return "Folvento - " + cleanShareName(name) + ".pdf"; }

}  // namespace folvento::clipboard
