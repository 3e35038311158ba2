#include "core/json_text.h"

#include <cstdio>

#include "core/utf8.h"

namespace folvento {

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character character = decodeUtf8At(text, at);
        const std::string_view sequence = text.substr(at, character.length);
        at += character.length;
        const char32_t c = character.codePoint;
        // Tested first, so that broken bytes never reach the raw copy in the last branch. U+2028
        // and U+2029 are legal in JSON, but older JavaScript took them as line ends inside a
        // string.
        if (!character.valid) out += "\\ufffd";
        else if (c == U'\u2028') out += "\\u2028";
        else if (c == U'\u2029') out += "\\u2029";
        else if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '<') out += "\\u003c";  // no "</script>" in any embedding
        else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else out += sequence;
    }
    out += '"';
    return out;
}

namespace {

// Expects a code point up to 0x10FFFF that is no surrogate. U+00F1 takes the second branch and
// gives C3 B1.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Reads exactly four hex digits of either case; a shorter rest or another character gives no
// value.
std::optional<char32_t> hexUnit(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) return std::nullopt;
    char32_t unit = 0;
    for (std::size_t index = at; index < at + 4; ++index) {
        const char digit = text[index];
        unit <<= 4;
        if (digit >= '0' && digit <= '9') unit |= static_cast<char32_t>(digit - '0');
        else if (digit >= 'a' && digit <= 'f') unit |= static_cast<char32_t>(digit - 'a' + 10);
        else if (digit >= 'A' && digit <= 'F') unit |= static_cast<char32_t>(digit - 'A' + 10);
        else return std::nullopt;
    }
    return unit;
}

constexpr bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string jsonStringList(const std::vector<std::string>& texts) {
    std::string list;
    for (const auto& text : texts) {
        // jsonString returns at least the two quotes, so an empty list means the first item even
        // after empty texts.
        if (!list.empty()) list += ", ";
        list += jsonString(text);
    }
    return list;
}

std::optional<std::string> jsonStringText(std::string_view literal) {
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return std::nullopt;
    const std::string_view body = literal.substr(1, literal.size() - 2);
    std::string out;
    out.reserve(body.size());
    for (std::size_t at = 0; at < body.size();) {
        const char c = body[at];
        if (c == '"' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
        if (c != '\\') {
            // Plain UTF-8 runs are copied as they are; broken bytes are refused.
            const Utf8Character character = decodeUtf8At(body, at);
            if (!character.valid) return std::nullopt;
            out.append(body.substr(at, character.length));
            at += character.length;
            continue;
        }
        // A backslash at the end of the body means the closing quote was itself escaped.
        if (at + 1 >= body.size()) return std::nullopt;
        const char escaped = body[at + 1];
        // Skips the backslash and its letter. The simple escapes go on with the outer loop; only
        // "u" leaves the switch.
        at += 2;
        switch (escaped) {
            case '"': out += '"'; continue;
            case '\\': out += '\\'; continue;
            case '/': out += '/'; continue;
            case 'b': out += '\b'; continue;
            case 'f': out += '\f'; continue;
            case 'n': out += '\n'; continue;
            case 'r': out += '\r'; continue;
            case 't': out += '\t'; continue;
            case 'u': break;
            default: return std::nullopt;
        }
        const auto unit = hexUnit(body, at);
        if (!unit) return std::nullopt;
        at += 4;
        // A high and a low half form one character: D835 and DC00 give 0x10000 + (0x35 << 10) + 0
        // = U+1D400. Without a matching low half, the following escape stays unread for the next
        // turn.
        if (isHighSurrogate(*unit) && at + 1 < body.size() && body[at] == '\\' && body[at + 1] == 'u') {
            const auto low = hexUnit(body, at + 2);
            if (low && isLowSurrogate(*low)) {
                appendUtf8(out, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
                at += 6;
                continue;
            }
        }
        // A surrogate half left on its own has no valid UTF-8 form, so the replacement character
        // is written.
        appendUtf8(out, isHighSurrogate(*unit) || isLowSurrogate(*unit) ? replacementCharacter : *unit);
    }
    return out;
}

}  // namespace folvento
