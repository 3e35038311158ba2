#pragma once
// HTTP-date (RFC 9110 section 5.6.7) to and from Unix seconds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace folvento::server {

// IMF-fixdate, e.g. "Sun, 06 Nov 1994 08:49:37 GMT"; years outside 1..9999 are clamped.
std::string formatHttpDate(std::int64_t unixSeconds);

// Accepts all three forms a recipient must accept (IMF-fixdate, RFC 850, asctime);
// nothing for anything else, trailing text included.
std::optional<std::int64_t> parseHttpDate(std::string_view text);

}  // namespace folvento::server
