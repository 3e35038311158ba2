#pragma once
// The Linux form of the registration: a desktop entry that offers the
// program for PDF files in the Open-with lists of file managers, and nowhere
// else (NoDisplay keeps it out of application menus, like the Windows entry).
#include <string>
#include <string_view>

#include "core/failure.h"

namespace folvento::registration {

inline constexpr std::string_view linuxExecutableName = "FolventoPDF";
inline constexpr std::string_view desktopEntryFileName = "folventopdf.desktop";

// The Exec value as it is written in the file: the path in double quotes with
// `"`, `` ` ``, `$` and `\` escaped, "%" doubled, then the key file's own
// escaping of `\`, then the file's field code.
std::string execValue(std::string_view executablePath);

// The whole entry. Fails when the path is not UTF-8 or holds control
// characters, which a desktop entry cannot carry, or "%", which desktops
// built on GLib do not read back.
Result<std::string> desktopEntryText(std::string_view executablePath);

}  // namespace folvento::registration
