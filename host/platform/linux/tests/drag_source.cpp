/*
 * Runs a small GTK window that acts as a drag source and reports each stage on standard output, so
 * that a parent process can follow it through a pipe. GTK signals drive it: mapping the window
 * prints its position, the start of a drag hooks up the watcher for acceptance, and the end of the
 * drag stops the main loop. The URI is handed over only when the receiving side asks for the data.
 */
#include "drag_source.h"

#include <gtk/gtk.h>

#include <cstdio>

namespace folvento::platform::smoke {

namespace {

// GTK calls this when the drop target requests the data. The list must end in a null pointer, and
// the selection data takes its own copy, so a local array is enough.
void onDragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer uri) {
    gchar* uris[] = {static_cast<gchar*>(uri), nullptr};
    gtk_selection_data_set_uris(data, uris);
}

gboolean onMapped(GtkWidget* window, GdkEvent*, gpointer) {
    int x = 0;
    int y = 0;
    // The origin is in screen coordinates, which is what a tool that moves the real pointer needs.
    gdk_window_get_origin(gtk_widget_get_window(window), &x, &y);
    std::printf("ready %d %d %d %d\n", x, y, gtk_widget_get_allocated_width(window),
                gtk_widget_get_allocated_height(window));
    // Output to a pipe is held back in a buffer, so without the flush a reader waiting for this
    // line would wait on.
    std::fflush(stdout);
    return FALSE;
}

// What became of the drag, for a test to tell a lost gesture from a lost drop.
void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The window under the pointer has said it would take the drop (first time only).
void onActionChanged(GdkDragContext* drag, GdkDragAction action, gpointer) {
    // An action of 0 means that the window now under the pointer would not take the drop, so the
    // handler stays connected and waits for a later change.
    if (action == 0) return;
    say("accepted");
    // The signal fires again as the pointer moves between windows; disconnecting keeps the line to
    // one per drag. The function and the null data must match those given when connecting.
    g_signal_handlers_disconnect_by_func(drag, reinterpret_cast<gpointer>(onActionChanged), nullptr);
}

}  // namespace

int runDragSource(const std::string& uri) {
    // Unlike gtk_init, this returns false when no display can be opened, so the caller gets a 2
    // instead of a terminated process.
    if (!gtk_init_check(nullptr, nullptr)) return 2;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "origen del arrastre");
    gtk_window_set_default_size(GTK_WINDOW(window), 100, 60);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    // A label has no window of its own and receives no button presses, so an event box around it
    // serves as the drag source.
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), gtk_label_new("PDF"));
    gtk_container_add(GTK_CONTAINER(window), box);

    // Flags of 0 put no limit on the target, so a window of another process can accept it.
    GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    // The handler receives a pointer into uri, not a copy. It stays valid because the main loop
    // ends before this function returns.
    g_signal_connect(box, "drag-data-get", G_CALLBACK(onDragDataGet), const_cast<char*>(uri.c_str()));
    // The drag context exists only once a drag has begun, so its signal can be connected no
    // earlier than here.
    g_signal_connect(box, "drag-begin", G_CALLBACK(+[](GtkWidget*, GdkDragContext* drag, gpointer) {
                         say("begun");
                         g_signal_connect(drag, "action-changed", G_CALLBACK(onActionChanged), nullptr);
                     }),
                     nullptr);
    // Returning FALSE leaves the failure to GTK's default handling; drag-end still follows and
    // ends the loop.
    g_signal_connect(box, "drag-failed", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkDragResult, gpointer) {
                         say("failed");
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(box, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) {
                         say("ended");
                         gtk_main_quit();
                     }),
                     nullptr);
    g_signal_connect(window, "map-event", G_CALLBACK(onMapped), nullptr);
    // Without this limit the process, and a parent waiting for it, would hang when no drag ever
    // starts.
    g_timeout_add_seconds(30, [](gpointer) { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

}  // namespace folvento::platform::smoke
