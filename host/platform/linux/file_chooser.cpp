/*
 * Answers a view's requests to choose files with a GTK dialog that runs without blocking. The
 * request handler collects the accepted MIME types, gets the wording for them, builds and shows
 * the dialog, and returns at once. The answer comes later, from the dialog's response. A small
 * heap record ties each dialog to its request and lives as long as the signal connection, so a
 * request is cancelled even when its dialog goes without a response.
 */
#include "platform/linux/file_chooser.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/linux/file_chooser_rules.h"

namespace folvento::platform::linux_gtk {
namespace {

const struct {
    const char* cancel = "_Cancelar";
    const char* open = "_Abrir";
} TEXT;

// One open dialog and the page's request it answers.
struct ChooserRun {
    // Holds a reference of its own, taken in onRunFileChooser and dropped in finishRun.
    WebKitFileChooserRequest* request;
    bool answered = false;
};

// Runs when the closure of the "response" connection is released, whether after an answer or
// because the dialog was destroyed. It is the one place that frees the run, so onResponse must
// not.
void finishRun(gpointer data, GClosure*) {
    auto* run = static_cast<ChooserRun*>(data);
    // A dialog destroyed without an answer (the viewer closed) still releases the page's input.
    if (!run->answered) webkit_file_chooser_request_cancel(run->request);
    g_object_unref(run->request);
    delete run;
}

void onResponse(GtkDialog* dialog, gint response, gpointer data) {
    auto* run = static_cast<ChooserRun*>(data);
    // Set before the dialog is destroyed, because finishRun would otherwise cancel a request that
    // has its answer. Both branches below give one.
    run->answered = true;
    GSList* chosen = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog)) : nullptr;
    // Covers the cancel button, a dialog closed by the window manager, and an accept that yields
    // no file names.
    if (chosen == nullptr) {
        webkit_file_chooser_request_cancel(run->request);
    } else {
        std::vector<const gchar*> paths;
        for (GSList* item = chosen; item != nullptr; item = item->next) paths.push_back(static_cast<gchar*>(item->data));
        // WebKit expects a null-terminated array. The entries borrow the strings of `chosen`, so
        // that list is freed only after the call.
        paths.push_back(nullptr);
        webkit_file_chooser_request_select_files(run->request, paths.data());
        g_slist_free_full(chosen, g_free);
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void addFilters(GtkFileChooser* chooser, const ChooserWording& wording, const std::vector<std::string>& mimeTypes) {
    // A file passes this filter if it matches one MIME type or one pattern; the two kinds are
    // alternatives, not joint conditions.
    if (!wording.filterName.empty()) {
        GtkFileFilter* accepted = gtk_file_filter_new();
        gtk_file_filter_set_name(accepted, wording.filterName.c_str());
        for (const auto& type : mimeTypes) gtk_file_filter_add_mime_type(accepted, type.c_str());
        for (const auto& pattern : wording.patterns) gtk_file_filter_add_pattern(accepted, pattern.c_str());
        gtk_file_chooser_add_filter(chooser, accepted);
        gtk_file_chooser_set_filter(chooser, accepted);
    }
    GtkFileFilter* everything = gtk_file_filter_new();
    gtk_file_filter_set_name(everything, std::string(allFilesFilterName).c_str());
    gtk_file_filter_add_pattern(everything, "*");
    gtk_file_chooser_add_filter(chooser, everything);
}

// GTK sizes its chooser from the font and from the last size it saved,
// either of which can exceed the viewer. A little smaller than the viewer's
// page area leaves room for the dialog's own frame and shows it as a dialog
// over the viewer.
void keepWithin(GtkWindow* dialog, GtkWindow* viewer) {
    if (viewer == nullptr) return;
    int width = 0;
    int height = 0;
    gtk_window_get_size(viewer, &width, &height);
    GdkGeometry limits{};
    // Multiplies before dividing, since 9 / 10 alone is 0 in integers: a 1000 x 700 viewer gives
    // 900 x 630. A width of 1 would give 0, so the limit is held at 1 or more.
    limits.max_width = std::max(width * 9 / 10, 1);
    limits.max_height = std::max(height * 9 / 10, 1);
    gtk_window_set_geometry_hints(dialog, nullptr, &limits, GDK_HINT_MAX_SIZE);
}

gboolean onRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
    std::vector<std::string> mimeTypes;
    // Null when the input names no types; the list then stays empty and only the "all files"
    // filter is added.
    if (const gchar* const* types = webkit_file_chooser_request_get_mime_types(request))
        for (; *types != nullptr; ++types) mimeTypes.emplace_back(*types);
    const bool multiple = webkit_file_chooser_request_get_select_multiple(request) != FALSE;
    const ChooserWording wording = chooserWording(mimeTypes, multiple);

    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // A view outside a window gets itself or its outermost container back here, which must not be
    // cast to a window.
    GtkWindow* viewer = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(wording.title.c_str(), viewer, GTK_FILE_CHOOSER_ACTION_OPEN,
                                                    TEXT.cancel, GTK_RESPONSE_CANCEL, TEXT.open, GTK_RESPONSE_ACCEPT,
                                                    nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_current_folder(chooser, documentsFolder().c_str());
    addFilters(chooser, wording, mimeTypes);
    keepWithin(GTK_WINDOW(dialog), viewer);

    // The request must outlive this handler, as the user answers after it has returned.
    auto* run = new ChooserRun{WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request))};
    g_signal_connect_data(dialog, "response", G_CALLBACK(onResponse), run, finishRun, GConnectFlags{});
    gtk_widget_show(dialog);
    // Tells WebKit that the request is handled here, so it shows no dialog of its own.
    return TRUE;
}

}  // namespace

void answerFileChoosers(WebKitWebView* view) {
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(onRunFileChooser), nullptr);
}

std::filesystem::path documentsFolder() {
    // NULL, or the home folder itself, where no user-dirs configuration names it.
    const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    const std::filesystem::path home(g_get_home_dir());
    // With an error code, is_directory returns false instead of throwing, so an unreadable folder
    // just moves on to the next choice.
    std::error_code error;
    if (configured != nullptr && configured[0] == '/' && std::filesystem::is_directory(configured, error))
        return configured;
    if (std::filesystem::is_directory(home / "Documents", error)) return home / "Documents";
    return home;
}

}  // namespace folvento::platform::linux_gtk
