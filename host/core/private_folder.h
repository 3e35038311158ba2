#pragma once
// Folders of the user's own data (the window's data, shared copies, the
// desktop entry), readable by the user only.
#include <filesystem>

#include "core/failure.h"

namespace folvento {

// Creates the folder and its missing parents, each new one with mode 0700;
// folders that exist keep their mode. Failure: the system's text naming the
// element that could not be made ("Not a directory" for a file in the way).
Status makePrivateFolderTree(const std::filesystem::path& folder);

}  // namespace folvento
