#pragma once
// Starts the clipboard keeper (file_clipboard.h) as a process of its own
// session, so that it outlives the viewer and the terminal it came from.
#include <string>

namespace folvento::platform::linux_gtk {

// False when the keeper could not be started; nothing is reported then, as
// the run is ending and the copy itself stays on disk.
bool startClipboardKeeper(const std::string& file);

}  // namespace folvento::platform::linux_gtk
