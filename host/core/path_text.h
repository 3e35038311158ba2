#pragma once
// Paths to and from the host's UTF-8 text. Windows paths are UTF-16 and a
// plain std::string would pass through the ANSI code page, so every
// conversion goes through the UTF-8 forms of std::filesystem.
#include <filesystem>
#include <string>
#include <string_view>

namespace folvento {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace folvento
