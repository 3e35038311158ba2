#pragma once
// The user's own language settings, as they were before useSpanishTexts().
#include <gio/gio.h>

namespace folvento::platform::linux_gtk {

// Gives a program started through `context` the user's LANGUAGE, LC_ALL and
// LC_MESSAGES back (set or unset as they were), not the viewer's Spanish.
void restoreUserLanguage(GAppLaunchContext* context);

}  // namespace folvento::platform::linux_gtk
