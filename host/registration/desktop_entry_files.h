#pragma once
// The desktop entry's place on disk and its writing and removal.
#include <filesystem>

#include "core/failure.h"

namespace folvento::registration {

// $XDG_DATA_HOME/applications, else ~/.local/share/applications (a relative
// $XDG_DATA_HOME is ignored, as the base-directory rules say).
Result<std::filesystem::path> applicationsFolder();

// Writes (or refreshes) the entry for `executable` atomically, creating the
// folder with mode 0700 when missing, then refreshes the desktop database.
Status addDesktopEntry(const std::filesystem::path& executable, const std::filesystem::path& folder);

// Removes the entry, then refreshes the desktop database. Fails when there is
// no entry.
Status removeDesktopEntry(const std::filesystem::path& folder);

}  // namespace folvento::registration
