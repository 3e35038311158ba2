#include "platform/download_rules.h"

#include "core/json_text.h"
#include "core/path_text.h"
#include "core/utf8.h"

namespace folvento::platform {

namespace {

constexpr std::size_t maximumNameBytes = 200;  // leaves room for " (9999)" within any file system's limit
constexpr int maximumNumber = 9999;

// Offset of the extension's dot, or npos; a name's leading dot is not one.
std::size_t extensionStart(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

// The longest prefix of `text` of at most `bytes` bytes that ends between two UTF-8 characters.
std::string_view utf8Prefix(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Valid UTF-8 with folder separators and control characters as '_'.
std::string safeCharacters(std::string_view suggested) {
    std::string name;
    for (std::size_t at = 0; at < suggested.size();) {
        const Utf8Character character = decodeUtf8At(suggested, at);
        if (!character.valid) {
            name += "\xEF\xBF\xBD";
        } else if (character.codePoint == '/' || character.codePoint < 0x20 || character.codePoint == 0x7F) {
            name += '_';
        } else {
            name.append(suggested.substr(at, character.length));
        }
        at += character.length;
    }
    return name;
}

}  // namespace

std::string downloadFileName(std::string_view suggested) {
    std::string name = safeCharacters(suggested);
    // A leading dot would hide the file; spaces at either end are easily lost.
    const std::size_t first = name.find_first_not_of(". ");
    if (first == std::string::npos) return "Documento";
    name.erase(0, first);
    while (!name.empty() && name.back() == ' ') name.pop_back();

    if (name.size() <= maximumNameBytes) return name;
    std::size_t dot = extensionStart(name);
    std::string extension = dot != std::string::npos && name.size() - dot <= 20 ? name.substr(dot) : "";
    if (extension.empty()) dot = name.size();
    const std::string stem(utf8Prefix(std::string_view(name).substr(0, dot), maximumNameBytes - extension.size()));
    return stem + extension;
}

std::string numberedFileName(const std::string& name, int number) {
    if (number == 0) return name;
    const std::size_t dot = extensionStart(name);
    const std::string suffix = " (" + std::to_string(number) + ")";
    if (dot == std::string::npos) return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

Result<std::filesystem::path> reserveFreeFile(const std::filesystem::path& folder, const std::string& name) {
    for (int number = 0; number <= maximumNumber; ++number) {
        const auto candidate = folder / pathFromUtf8(numberedFileName(name, number));
        const auto created = createEmptyFile(candidate);
        if (!created) return fail(downloadFailureText(created.error(), folder));
        if (*created) return candidate;
    }
    return fail("Ya hay demasiados archivos llamados «" + name + "» en " + utf8FromPath(folder) + ".");
}

std::string savedDetail(const std::string& name, const std::filesystem::path& path) {
    return "{\"name\":" + jsonString(name) + ",\"path\":" + jsonString(utf8FromPath(path)) + "}";
}

std::string failedDetail(const std::string& name, const std::string& reason) {
    // The page says which file could not be saved; the host adds only the reason.
    return "{\"name\":" + jsonString(name) + ",\"error\":" + jsonString(reason) + "}";
}

std::string downloadNameRecorderScript() {
    return R"JS((() => {
  "use strict";
  if (window !== window.top || typeof globalThis.folventoDownloadName === "function") return;
  const names = new Map();
  window.addEventListener("click", (event) => {
    const link = event.target instanceof Element ? event.target.closest("a[download]") : null;
    if (!link) return;
    names.delete(link.href);
    names.set(link.href, link.getAttribute("download"));
    if (names.size > 100) names.delete(names.keys().next().value);
  }, true);
  Object.defineProperty(globalThis, "folventoDownloadName", {
    value: (url) => names.has(url) ? names.get(url) : null,
    writable: false,
    configurable: false,
  });
})();
)JS";
}

std::string downloadNameLookupScript(std::string_view requestUri) {
    return "(typeof folventoDownloadName === \"function\") ? folventoDownloadName(" + jsonString(requestUri) +
           ") : null";
}

}  // namespace folvento::platform
