/*
 * Turns a name given by the page into a file name in three steps: drop the extension, replace
 * unwanted characters, trim the ends. Slashes become "_", so the result cannot name another
 * folder: "../a:b.pdf" gives "Folvento - _a_b.pdf".
 */
#include "clipboard/share_name.h"

#include <cstddef>

#include "clipboard/letter_digit.h"
#include "core/utf8.h"

namespace folvento::clipboard {
namespace {

constexpr std::size_t maximumCleanedCharacters = 50;

bool isKeptPunctuation(char32_t codePoint) {
    return codePoint == U' ' || codePoint == U'-' || codePoint == U'_' || codePoint == U'.';
}

// The name without the part from the last "." that follows the last slash or
// backslash.
std::string_view withoutExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return name;
    const std::size_t separator = name.find_last_of("/\\");
    // A dot before the last separator belongs to a folder, so "v1.2/plan" has no extension to
    // drop.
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
    // The limit counts characters while the position moves in bytes, so a two-byte letter counts
    // once and is never cut in half.
    for (std::size_t at = 0; at < stem.size() && characters < maximumCleanedCharacters; ++characters) {
        const Utf8Character decoded = decodeUtf8At(stem, at);
        if (isKeptPunctuation(decoded.codePoint) || isLetterOrDecimalDigit(decoded.codePoint)) {
            cleaned.append(stem.substr(at, decoded.length));
        } else {
            cleaned.push_back('_');
        }
        at += decoded.length;
    }
    // Trimming follows the 50-character cut, so a space or dot left at the end by the cut goes
    // too.
    const std::string_view trimmed = trimSpacesAndDots(cleaned);
    if (trimmed.empty()) return "Documento";
    return std::string(trimmed);
}

std::string copyFileName(std::string_view name) { return "Folvento - " + cleanShareName(name) + ".pdf"; }

}  // namespace folvento::clipboard
