#pragma once
// The share folder: one private "copia-" folder per shared copy, kept for the
// clipboard and removed by a later share once it is more than 48 hours old.
#include <filesystem>

#include "core/failure.h"

namespace folvento::clipboard {

// cacheFolder/FolventoPDF/compartir
std::filesystem::path shareFolderIn(const std::filesystem::path& cacheFolder);

// A new folder "copia-" + random decimal number inside shareFolder, mode 0700.
Result<std::filesystem::path> makeCopyFolder(const std::filesystem::path& shareFolder);

// Removes the ".pdf" files of every "copia-" folder last modified more than
// 48 hours ago, then the folder itself if nothing else is left in it. Links
// are never followed. Every failure is ignored: tidying must never stop a share.
void tidyShareFolder(const std::filesystem::path& shareFolder);

}  // namespace folvento::clipboard
