/*
 * Decodes each embedded PNG through its own loader and gives GTK the resulting pixbufs as the
 * default icon list, for windows that set no icon themselves.
 */
#include "platform/linux/window_icon.h"

#include <gtk/gtk.h>

#include "platform/window_icon_images.h"

namespace folvento::platform::linux_gtk {

void useProgramIcon() {
    GList* icons = nullptr;
    for (const auto image : windowIconImages()) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        if (loader == nullptr) continue;
        const bool loaded =
            gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(image.png.data()), image.png.size(), nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr);
        GdkPixbuf* icon = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
        // The loader owns the pixbuf it returns, so the list takes its own reference before the
        // loader is released; g_list_free_full drops that reference at the end.
        if (icon != nullptr) icons = g_list_append(icons, g_object_ref(icon));
        if (!loaded) gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
    }
    if (icons != nullptr) gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
}

}  // namespace folvento::platform::linux_gtk
