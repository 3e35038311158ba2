#include "app/link_rules.h"

#include <algorithm>
#include <string>

namespace folvento {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// RFC 3986's unreserved and reserved characters. Anything else (spaces,
// controls, quotes, angle brackets, bytes of non-ASCII text) would have to be
// percent-encoded, and a handler might read it differently from the page.
bool isUrlCharacter(char c) {
    constexpr std::string_view punctuation = "-._~:/?#[]@!$&'()*+,;=";
    return isAsciiLetter(c) || isAsciiDigit(c) || punctuation.find(c) != std::string_view::npos;
}

bool hasOnlyUrlCharacters(std::string_view address) {
    for (std::size_t at = 0; at < address.size(); ++at) {
        const char c = address[at];
        if (c == '%') {
            if (at + 2 >= address.size() || !isHexDigit(address[at + 1]) || !isHexDigit(address[at + 2])) return false;
            at += 2;
        } else if (!isUrlCharacter(c)) {
            return false;
        }
    }
    return true;
}

// The scheme in lower case, or empty when the address has none (a relative one).
std::string schemeOf(std::string_view address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(address.front())) return {};
    std::string scheme;
    for (char c : address.substr(0, colon)) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return {};
        scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return scheme;
}

// "//[user@]host[:port]" with a host that is not empty and a port of digits.
bool namesHost(std::string_view afterScheme) {
    if (!afterScheme.starts_with("//")) return false;
    std::string_view authority = afterScheme.substr(2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view port;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        port = authority.substr(close + 1);
        if (!port.empty() && !port.starts_with(':')) return false;
    } else {
        const std::size_t colon = authority.find(':');
        if (colon == 0 || authority.empty()) return false;
        if (colon != std::string_view::npos) port = authority.substr(colon);
    }
    if (!port.empty()) port.remove_prefix(1);
    return std::ranges::all_of(port, isAsciiDigit);
}

}  // namespace

Status checkExternalLink(std::string_view address) {
    if (address.empty() || address.size() > maxLinkBytes) return fail(linkMalformedText);
    const std::string scheme = schemeOf(address);
    if (scheme.empty()) return fail(linkMalformedText);
    const bool web = scheme == "http" || scheme == "https";
    if (!web && scheme != "mailto") return fail(linkSchemeRefusedText);
    if (!hasOnlyUrlCharacters(address)) return fail(linkMalformedText);
    const std::string_view rest = address.substr(scheme.size() + 1);
    if (web ? !namesHost(rest) : rest.empty()) return fail(linkMalformedText);
    return {};
}

}  // namespace folvento
