// The file clipboard on X11/Wayland through GTK: the formats that Linux file
// managers (copied files) and mail programs (URI lists) paste as a file.
#include <gtk/gtk.h>

#include <string>

#include "clipboard/clipboard_file.h"
#include "platform/file_clipboard.h"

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

void release(GtkClipboard*, gpointer data) { delete static_cast<OfferedFile*>(data); }

}  // namespace

Status putFileOnClipboard(void* /*ownerHandle*/, const std::filesystem::path& file) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(file.c_str(), nullptr, &error);
    if (!uri) {
        g_clear_error(&error);
        return fail(std::string(clipboard::clipboardTexts::cannotPlace));
    }
    auto* offered = new OfferedFile{file.string(), uri};
    g_free(uri);

    static const GtkTargetEntry targets[] = {
        {const_cast<gchar*>("x-special/gnome-copied-files"), 0, copiedFiles},
        {const_cast<gchar*>("text/uri-list"), 0, uriList},
        {const_cast<gchar*>("UTF8_STRING"), 0, plainText},
        {const_cast<gchar*>("text/plain;charset=utf-8"), 0, plainText},
    };
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // On failure GTK has not taken `offered`.
    if (!gtk_clipboard_set_with_data(clipboard, targets, G_N_ELEMENTS(targets), provide, release, offered)) {
        delete offered;
        return fail(std::string(clipboard::clipboardTexts::cannotPlace));
    }
    // Lets a clipboard manager keep the copy after the program ends.
    gtk_clipboard_set_can_store(clipboard, targets, G_N_ELEMENTS(targets));
    return {};
}

}  // namespace folvento::platform
