/*
 * Reduces addresses to one canonical text, so that deciding on a navigation is a plain string
 * comparison. An address that yields no origin is refused, apart from the two about: pages let
 * through first.
 */
#include "platform/navigation_policy.h"

#include <algorithm>
#include <charconv>

namespace folvento::platform {

namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return result;
}

}  // namespace

std::optional<std::string> originOf(std::string_view uri) {
    const auto schemeEnd = uri.find("://");
    if (schemeEnd == std::string_view::npos) return std::nullopt;
    const std::string scheme = lower(uri.substr(0, schemeEnd));
    int port = scheme == "http" ? 80 : scheme == "https" ? 443 : -1;
    if (port == -1) return std::nullopt;
    std::string_view authority = uri.substr(schemeEnd + 3);
    authority = authority.substr(0, authority.find_first_of("/?#\\"));
    // "http://127.0.0.1:80@example.org/" is example.org's.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    const auto colon = authority.rfind(':');
    const auto bracket = authority.rfind(']');
    // Colons inside brackets belong to an IPv6 address: "[::1]" keeps the default port,
    // "[::1]:8080" splits at the last colon.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        const std::string_view digits = authority.substr(colon + 1);
        if (!digits.empty()) {
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
            // The number must use up all the digits, so "80a" gives no origin.
            if (error != std::errc() || end != digits.data() + digits.size() || port < 0 || port > 65535)
                return std::nullopt;
        }
    }
    if (host.empty()) return std::nullopt;
    return scheme + "://" + lower(host) + ":" + std::to_string(port);
}

bool isAllowedNavigation(std::string_view uri, std::string_view allowedOrigin) {
    if (uri == "about:blank" || uri == "about:srcdoc") return true;
    const auto allowed = originOf(allowedOrigin);
    if (!allowed) return false;
    // A blob: URL carries the origin of the document that created it.
    constexpr std::string_view blobPrefix = "blob:";
    if (uri.starts_with(blobPrefix)) uri.remove_prefix(blobPrefix.size());
    const auto origin = originOf(uri);
    return origin && *origin == *allowed;
}

}  // namespace folvento::platform
