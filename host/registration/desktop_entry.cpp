#include "registration/desktop_entry.h"

#include <cstddef>

#include "core/utf8.h"
#include "registration/user_icons.h"

namespace folvento::registration {
namespace {

// Valid UTF-8 without C0 controls or DEL.
bool isPlainUtf8Text(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character character = decodeUtf8At(text, at);
        if (!character.valid || character.codePoint < 0x20 || character.codePoint == 0x7F) return false;
        at += character.length;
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
           "Icon=" + std::string(userIconName) + "\n"
           "MimeType=application/pdf;\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

}  // namespace folvento::registration
