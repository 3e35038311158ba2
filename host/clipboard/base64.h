#pragma once
// Strict standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding
// required, nothing else allowed: no whitespace, no URL-safe letters, no
// non-zero bits in the padding).
#include <cstddef>
#include <string_view>
#include <vector>

#include "core/failure.h"

namespace folvento::clipboard {

// Replaces the contents of `bytes` with the decoded text. On failure `bytes`
// is left empty and the text names the first bad character, counted from 1;
// a text that ends inside a group names the position of the missing
// character.
Status decodeBase64(std::string_view text, std::vector<std::byte>& bytes);

}  // namespace folvento::clipboard
