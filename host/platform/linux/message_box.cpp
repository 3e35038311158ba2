// The owner-less information box, usable before any window exists.
#include <gtk/gtk.h>

#include <cstdio>

#include "platform/browser_window.h"
#include "platform/linux/gtk_session.h"

namespace folvento::platform {

void showMessage(const std::string& caption, const std::string& text) {
    if (!linux_gtk::ensureGtk()) {
        // Without a display the text would otherwise vanish; stderr is all that is left.
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return;
    }
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                               text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    // GTK_MESSAGE_INFO alone draws no icon in GTK 3.24; the image is the only way left to show one.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-information", GTK_ICON_SIZE_DIALOG);
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
    // Enter dismisses it, as it does a system message box.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_widget_show_all(dialog);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Outside a running loop nothing else would take the box off the screen
    // before a caller that exits right away.
    if (gtk_main_level() == 0) {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    }
}

}  // namespace folvento::platform
