#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folvento {

// A JSON string literal, quotes included. Bytes that are not valid UTF-8
// (Linux file names may hold any) become U+FFFD; U+2028 and U+2029 are
// escaped so the text is also safe inside a script.
std::string jsonString(std::string_view text);

// The elements of a JSON array of these strings, without the brackets:
// "a", "b".
std::string jsonStringList(const std::vector<std::string>& texts);

// The text of one JSON string literal (quotes included, nothing around it),
// as UTF-8 of its full length: "\u0000" is a character like any other, and a
// lone surrogate half, which UTF-8 cannot hold, becomes one U+FFFD. None when
// the literal is not one well-formed JSON string.
std::optional<std::string> jsonStringText(std::string_view literal);

}  // namespace folvento
