#pragma once
// Whether GL on this machine would be emulated on the CPU (no GPU render node,
// or software rendering forced), where the view's compositing costs more than it gives.

namespace folvento::platform::linux_gtk {

bool glRendersInSoftware();

// Whether the machine has a GPU render node at all.
bool hasRenderNode();

}  // namespace folvento::platform::linux_gtk
