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

}  // namespace folvento
