#pragma once
// This Boost's Beast speaks boost::string_view; the rest of the host speaks std.
#include <boost/beast/core/string.hpp>

#include <string_view>

namespace folvento::server {

inline std::string_view toStd(boost::beast::string_view text) { return {text.data(), text.size()}; }
inline boost::beast::string_view toBeast(std::string_view text) { return {text.data(), text.size()}; }

// Fields this Beast has no enumerator for.
inline constexpr std::string_view kContentTypeOptionsField = "X-Content-Type-Options";
inline constexpr std::string_view kReferrerPolicyField = "Referrer-Policy";
inline constexpr std::string_view kContentSecurityPolicyField = "Content-Security-Policy";

}  // namespace folvento::server
