#include "registration/desktop_entry.h"

#include <cstddef>

namespace folvento::registration {
namespace {

// Valid UTF-8 (no overlong forms, surrogates or values past U+10FFFF) without
// C0 controls or DEL.
bool isPlainUtf8Text(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x20 || lead == 0x7F) return false;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        char32_t codePoint = 0;
        if ((lead & 0xE0) == 0xC0) length = 2, codePoint = lead & 0x1F;
        else if ((lead & 0xF0) == 0xE0) length = 3, codePoint = lead & 0x0F;
        else if ((lead & 0xF8) == 0xF0) length = 4, codePoint = lead & 0x07;
        else return false;
        if (at + length > text.size()) return false;
        for (std::size_t index = 1; index < length; ++index) {
            const auto continuation = static_cast<unsigned char>(text[at + index]);
            if ((continuation & 0xC0) != 0x80) return false;
            codePoint = codePoint << 6 | (continuation & 0x3F);
        }
        constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        at += length;
    }
    return true;
}

}  // namespace

std::string execValue(std::string_view executablePath) {
    std::string quoted = "\"";
    for (char c : executablePath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
        if (c == '%') quoted.push_back('%');
        quoted.push_back(c);
    }
    quoted += "\" %f";

    std::string escaped;
    for (char c : quoted) {
        if (c == '\\') escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

Result<std::string> desktopEntryText(std::string_view executablePath) {
    // GLib checks that the program exists before expanding "%%" back to "%",
    // so GNOME and most file managers would drop an entry whose path has one.
    const bool hasPercent = executablePath.find('%') != std::string_view::npos;
    if (!isPlainUtf8Text(executablePath) || hasPercent)
        return fail(
            "La ruta de FolventoPDF tiene caracteres que un acceso de escritorio no admite. "
            "Mueve el programa a otra carpeta antes de registrar la aplicación.");
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Folvento PDF\n"
           "Exec=" + execValue(executablePath) + "\n"
           "MimeType=application/pdf;\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

}  // namespace folvento::registration
