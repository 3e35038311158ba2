#pragma once
// Puts one file on the desktop clipboard so that file managers and mail
// programs paste it as a file. Called on the window's thread.
#include <filesystem>

#include "core/failure.h"

namespace folvento::platform {

// `ownerHandle` is the window's native handle; the window owns the clipboard
// content for as long as the program runs.
Status putFileOnClipboard(void* ownerHandle, const std::filesystem::path& file);

}  // namespace folvento::platform
