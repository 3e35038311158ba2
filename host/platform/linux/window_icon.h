#pragma once
// The program's icon on every window it opens (viewer, dialogs, message
// boxes), from the images compiled into the executable.
namespace folvento::platform::linux_gtk {

// After GTK is open; images that do not decode are left out.
void useProgramIcon();

}  // namespace folvento::platform::linux_gtk
