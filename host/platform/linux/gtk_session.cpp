#include "platform/linux/gtk_session.h"

#include <gtk/gtk.h>

#include "platform/browser_window.h"
#include "platform/linux/software_gl.h"
#include "platform/linux/window_icon.h"

namespace folvento::platform::linux_gtk {

Status ensureGtk() {
    static const bool opened = [] {
        // Names the program for the window manager (WM_CLASS) when no argv reached GTK.
        if (g_get_prgname() == nullptr) g_set_prgname("FolventoPDF");
        // Where GL is only emulated, the view never composites (see its
        // settings) and nothing here draws with GL; GDK's probe of GL visuals
        // would load the software driver and LLVM for nothing. A user's own value stays.
        if (glRendersInSoftware()) g_setenv("GDK_GL", "disable", FALSE);
        if (gtk_init_check(nullptr, nullptr) == FALSE) return false;
        useProgramIcon();
        return true;
    }();
    if (!opened) return fail("No se pudo abrir la pantalla (GTK no encontró un servidor gráfico).");
    return {};
}

}  // namespace folvento::platform::linux_gtk

namespace folvento::platform {

Status openDisplay() { return linux_gtk::ensureGtk(); }

}  // namespace folvento::platform
