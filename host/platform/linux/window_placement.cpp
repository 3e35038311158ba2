#include "platform/linux/window_placement.h"

#include <functional>

namespace folvento::platform::linux_gtk {

namespace {

// Halving with rounding down, also for a window larger than the screen.
int floorHalf(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

GdkRectangle primaryWorkArea(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Without a monitor marked primary (plain X servers, some Xvfb setups) the first one stands in.
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle area{0, 0, 0, 0};
    if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
    return area;
}

// Runs the main context until `done` holds or the time is up. The window
// manager answers asynchronously; without one, the map is immediate.
bool iterateUntil(const std::function<bool()>& done, gint64 timeoutMicroseconds) {
    const gint64 deadline = g_get_monotonic_time() + timeoutMicroseconds;
    while (!done()) {
        if (g_get_monotonic_time() >= deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    }
    return true;
}

}  // namespace

void showPlaced(GtkWindow* window, int outerWidth, int outerHeight) {
    const GdkRectangle area = primaryWorkArea(window);
    const int left = area.x + floorHalf(area.width - outerWidth);
    const int top = area.y + floorHalf(area.height - outerHeight);

    // A first guess without the frame; placing before the map avoids a visible jump.
    gtk_window_set_default_size(window, outerWidth, outerHeight);
    gtk_window_move(window, left, top);
    // GTK calls a widget mapped as soon as it asks for the map; the frame
    // exists only once the server reports the map, after the window manager
    // has framed the window.
    bool mapped = false;
    const gulong mapId = g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer flag) {
                                              *static_cast<bool*>(flag) = true;
                                              return FALSE;
                                          }),
                                          &mapped);
    gtk_widget_show_all(GTK_WIDGET(window));
    iterateUntil([&] { return mapped; }, 5 * G_USEC_PER_SEC);
    if (g_signal_handler_is_connected(window, mapId)) g_signal_handler_disconnect(window, mapId);
    if (!mapped) return;

    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (surface == nullptr) return;
    GdkRectangle frame{0, 0, 0, 0};
    gdk_window_get_frame_extents(surface, &frame);
    int clientWidth = 0;
    int clientHeight = 0;
    gtk_window_get_size(window, &clientWidth, &clientHeight);
    const int frameWidth = frame.width - clientWidth;
    const int frameHeight = frame.height - clientHeight;
    if (frameWidth < 0 || frameHeight < 0 || frameWidth >= outerWidth || frameHeight >= outerHeight) return;

    const int wantedWidth = outerWidth - frameWidth;
    const int wantedHeight = outerHeight - frameHeight;
    if (frameWidth == 0 && frameHeight == 0 && frame.x == left && frame.y == top) return;
    gtk_window_resize(window, wantedWidth, wantedHeight);
    gtk_window_move(window, left, top);
    iterateUntil(
        [&] {
            int width = 0;
            int height = 0;
            gtk_window_get_size(window, &width, &height);
            return width == wantedWidth && height == wantedHeight;
        },
        G_USEC_PER_SEC);
}

void presentAndWaitForFocus(GtkWindow* window, GtkWidget* focus) {
    gtk_window_present(window);
    gtk_widget_grab_focus(focus);
    // The window manager hands over the focus asynchronously; none may be running at all.
    iterateUntil([&] { return gtk_window_is_active(window) != FALSE; }, 2 * G_USEC_PER_SEC);
}

}  // namespace folvento::platform::linux_gtk
