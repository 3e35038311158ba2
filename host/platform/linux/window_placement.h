#pragma once
// Outer size and centred position of a top-level window, frame included.
#include <gtk/gtk.h>

namespace folvento::platform::linux_gtk {

// Shows `window` at `outerWidth` × `outerHeight` including the window
// manager's frame, centred on the primary monitor's work area. The frame is
// only known once the window is mapped, so this waits for the map and then
// corrects the client size.
void showPlaced(GtkWindow* window, int outerWidth, int outerHeight);

// Raises `window`, puts the keyboard focus on `focus` and gives the window
// manager a moment to make the window active.
void presentAndWaitForFocus(GtkWindow* window, GtkWidget* focus);

}  // namespace folvento::platform::linux_gtk
