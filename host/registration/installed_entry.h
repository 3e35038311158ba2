#pragma once
// The desktop entry that the installed package puts in a system data folder.
// Where it exists the desktop already offers the program for PDFs, and a
// per-user entry of the same program would only list it twice (or, with its
// NoDisplay, hide the packaged one from the menu on desktops that merge them).
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/failure.h"

namespace folvento::registration {

// The packaged entry in the folders of `dataDirs` (the XDG_DATA_DIRS value,
// "/usr/local/share/:/usr/share/" when unset or empty; relative folders are
// skipped), or nothing.
std::optional<std::filesystem::path> installedEntry(std::string_view dataDirs, std::string_view entryFileName);

// Refuses the per-user registration when the packaged entry exists.
Status refuseWhenInstalled(std::string_view dataDirs, std::string_view entryFileName);

}  // namespace folvento::registration
