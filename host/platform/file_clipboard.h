#pragma once
// Puts one file on the desktop clipboard so that file managers and mail
// programs paste it as a file. Called on the window's thread.
#include <chrono>
#include <filesystem>

#include "core/failure.h"

namespace folvento::platform {

// `ownerHandle` is the window's native handle; the window owns the clipboard
// content for as long as the program runs.
Status putFileOnClipboard(void* ownerHandle, const std::filesystem::path& file);

// At the end of a run, on the window's thread while the display is still
// open: when the last file placed is still on the clipboard, it is left to a
// clipboard manager when one runs, or else to a small background process
// (`clipboardKeeperName`, beside the executable) that goes on offering it
// until another program takes the clipboard, for at most `keeperLifetime`.
// Without either the clipboard would empty as the program ends.
void keepFileOnClipboardAfterExit();

inline constexpr const char* clipboardKeeperName = "folvento-portapapeles";
inline constexpr std::chrono::hours keeperLifetime{12};

// The background process: offers `file` on the clipboard until another
// program takes the clipboard or `keeperLifetime` passes. Gives the exit code.
int keepFileOnClipboard(const std::filesystem::path& file);

}  // namespace folvento::platform
