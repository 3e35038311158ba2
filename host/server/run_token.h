#pragma once
// The per-run secret that every served URL carries in its first path element.
#include <cstddef>
#include <span>
#include <string>

#include "core/failure.h"

namespace folvento::server {

inline constexpr std::size_t kRunTokenBytes = 24;

// Lowercase hex, high nibble first.
std::string formatHex(std::span<const std::byte> bytes);

// 24 bytes from the system's cryptographic random source as 48 hex digits.
// Failure: the system's text.
Result<std::string> drawRunToken();

}  // namespace folvento::server
