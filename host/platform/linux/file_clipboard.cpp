// The file clipboard on X11/Wayland through GTK: the formats that Linux file
// managers (copied files) and mail programs (URI lists) paste as a file.
#include <gtk/gtk.h>

#include <string>

#include "clipboard/clipboard_file.h"
#include "platform/file_clipboard.h"
#include "platform/linux/clipboard_keeper_start.h"
#include "platform/linux/gtk_session.h"

namespace folvento::platform {
namespace {

struct OfferedFile {
    std::string path;
    std::string uri;
};

enum Target : guint { copiedFiles, uriList, plainText };

void provide(GtkClipboard*, GtkSelectionData* selection, guint target, gpointer data) {
    const auto* offered = static_cast<const OfferedFile*>(data);
    std::string text;
    switch (target) {
        case copiedFiles: text = "copy\n" + offered->uri; break;  // no final newline
        case uriList: text = offered->uri + "\r\n"; break;
        default: text = offered->path; break;
    }
    if (target == plainText) {
        gtk_selection_data_set_text(selection, text.c_str(), static_cast<gint>(text.size()));
        return;
    }
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(text.data()), static_cast<gint>(text.size()));
}

// The file this process offers on the clipboard right now, if any; GTK
// releases it when another program takes the clipboard.
OfferedFile* offeredNow = nullptr;
// Set while the background keeper runs: its loop ends with the offer.
GMainLoop* keeperLoop = nullptr;

void release(GtkClipboard*, gpointer data) {
    auto* offered = static_cast<OfferedFile*>(data);
    if (offered == offeredNow) offeredNow = nullptr;
    delete offered;
    if (keeperLoop != nullptr) g_main_loop_quit(keeperLoop);
}

const GtkTargetEntry targets[] = {
    {const_cast<gchar*>("x-special/gnome-copied-files"), 0, copiedFiles},
    {const_cast<gchar*>("text/uri-list"), 0, uriList},
    {const_cast<gchar*>("UTF8_STRING"), 0, plainText},
    {const_cast<gchar*>("text/plain;charset=utf-8"), 0, plainText},
};

bool offer(const std::filesystem::path& file) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(file.c_str(), nullptr, &error);
    if (!uri) {
        g_clear_error(&error);
        return false;
    }
    auto* offered = new OfferedFile{file.string(), uri};
    g_free(uri);
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // On failure GTK has not taken `offered`.
    if (!gtk_clipboard_set_with_data(clipboard, targets, G_N_ELEMENTS(targets), provide, release, offered)) {
        delete offered;
        return false;
    }
    offeredNow = offered;
    // Lets a clipboard manager keep the copy after the program ends.
    gtk_clipboard_set_can_store(clipboard, targets, G_N_ELEMENTS(targets));
    return true;
}

}  // namespace

Status putFileOnClipboard(void* /*ownerHandle*/, const std::filesystem::path& file) {
    if (!offer(file)) return fail(std::string(clipboard::clipboardTexts::cannotPlace));
    return {};
}

int keepFileOnClipboard(const std::filesystem::path& file) {
    if (!linux_gtk::ensureGtk() || !offer(file)) return 1;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    keeperLoop = loop;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(keeperLifetime).count();
    g_timeout_add_seconds(static_cast<guint>(seconds), [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
    }, loop);
    g_main_loop_run(loop);
    keeperLoop = nullptr;
    g_main_loop_unref(loop);
    return 0;
}

void keepFileOnClipboardAfterExit() {
    if (offeredNow == nullptr) return;
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && gdk_display_supports_clipboard_persistence(display)) {
        gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
        return;
    }
    const std::string file = offeredNow->path;
    if (!linux_gtk::startClipboardKeeper(file)) return;
    // The keeper takes the clipboard from this process, which then releases
    // its offer: from then on the file stays offered without a gap.
    const gint64 end = g_get_monotonic_time() + 3 * G_USEC_PER_SEC;
    while (offeredNow != nullptr && g_get_monotonic_time() < end) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10'000);
    }
}

}  // namespace folvento::platform
