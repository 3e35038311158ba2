#pragma once
// GTK is initialised once per process, on the main thread, by whichever comes
// first: the window or a message box.
#include "core/failure.h"

namespace folvento::platform::linux_gtk {

Status ensureGtk();

}  // namespace folvento::platform::linux_gtk
