#include "platform/linux/gtk_session.h"

#include <gtk/gtk.h>

#include "platform/browser_window.h"
#include "platform/linux/window_icon.h"

namespace folvento::platform::linux_gtk {

Status ensureGtk() {
    static const bool opened = [] {
        // Names the program for the window manager (WM_CLASS) when no argv reached GTK.
        if (g_get_prgname() == nullptr) g_set_prgname("FolventoPDF");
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
