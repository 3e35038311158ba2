#pragma once
#include <string>
#include <string_view>

namespace folvento {

// A JSON string literal, quotes included. Bytes that are not valid UTF-8
// (Linux file names may hold any) become U+FFFD; U+2028 and U+2029 are
// escaped so the text is also safe inside a script.
std::string jsonString(std::string_view text);

}  // namespace folvento
