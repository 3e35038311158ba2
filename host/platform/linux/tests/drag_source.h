#pragma once
// A second process that offers one file for dragging, like a file manager.
#include <string>

namespace folvento::platform::smoke {

// Shows a small window at the top-left corner whose content can be dragged as
// `uri`. Prints "ready X Y WIDTH HEIGHT" (screen coordinates) once mapped,
// then "begun" when a drag starts, "accepted" once a window would take the
// drop, "failed" if it is refused or cancelled and "ended" after it. Ends
// after the drag or after 30 seconds.
int runDragSource(const std::string& uri);

}  // namespace folvento::platform::smoke
