/*
 * Decodes a request target and offers independent checks on the resulting path. decodedTargetPath
 * keeps the leading "/", which isCleanRelativePath rejects, so it has to be removed in between.
 * The check belongs after decoding, because "%2e%2e" turns into ".." only then.
 */
#include "server/request_path.h"

#include <array>
#include <utility>

namespace folvento::server {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> decodedTargetPath(std::string_view target) {
    // Browsers send origin-form only; absolute-form would carry its own host.
    if (!target.starts_with('/')) return std::nullopt;
    // Cut before decoding, so an escaped "%3F" remains part of the path.
    std::string_view encoded = target.substr(0, target.find('?'));
    std::string path;
    path.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            path += encoded[i];
            continue;
        }
        // Both digits must be there: a target ending in "%4" is refused.
        if (i + 2 >= encoded.size()) return std::nullopt;
        int high = hexValue(encoded[i + 1]);
        int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, an "A". Decoded text is not read again, so "%2541" ends as
        // "%41".
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

bool isCleanRelativePath(std::string_view path) {
    if (path.empty()) return false;
    for (;;) {
        auto slash = path.find('/');
        std::string_view element = path.substr(0, slash);
        // The empty test also refuses "a//b" and a trailing slash as in "a/".
        if (element.empty() || element == "." || element == "..") return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

std::string_view extensionOf(std::string_view path) {
    auto lastSeparator = path.find_last_of("/\\");
    std::string_view name = lastSeparator == std::string_view::npos ? path : path.substr(lastSeparator + 1);
    // Searches the last element only: "a.b/c" has no extension, and "x.tar.gz" gives ".gz".
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return name.substr(dot);
}

std::optional<std::string_view> contentTypeFor(std::string_view extension) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "application/javascript; charset=utf-8"},
        {".mjs", "application/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".bcmap", "application/octet-stream"},
        {".gz", "application/octet-stream"},
        {".traineddata", "application/octet-stream"},
        {".pfb", "application/octet-stream"},
        {".wasm", "application/wasm"},
        {".png", "image/png"},
        {".ttf", "font/ttf"},
    }};
    // Matches exactly, dot and case included, so ".PNG" finds no type.
    for (const auto& [known, type] : kTypes)
        if (known == extension) return type;
    return std::nullopt;
}

}  // namespace folvento::server
