/*
 * Answers a view's print signal with a print straight to a PDF file. printToFile checks the path
 * and ties its URI to the signal; onPrint later gives each operation its printer, output and page,
 * then starts it. The returned Status covers only the path, since printing happens afterwards.
 */
#include "platform/linux/print_to_file.h"

#include <gtk/gtk.h>

#include <system_error>

#include "platform/linux/gobject_ptr.h"

namespace folvento::platform::linux_gtk {

namespace {

void onPrintFailed(WebKitPrintOperation*, GError* error, gpointer) {
    // Only tests print this way; their output is where a failure can be seen.
    g_printerr("printing to a file failed: %s\n", error != nullptr ? error->message : "");
}

gboolean onPrint(WebKitWebView*, WebKitPrintOperation* operation, gpointer outputUri) {
    GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
    // The file printer is known by its translated name only.
    gtk_print_settings_set_printer(settings.get(), g_dgettext("gtk30", "Print to File"));
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, static_cast<const char*>(outputUri));
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    webkit_print_operation_set_print_settings(operation, settings.get());

    GObjectPtr<GtkPageSetup> pageSetup(gtk_page_setup_new());
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size_and_default_margins(pageSetup.get(), a4);
    // The page setup keeps its own copy of the size.
    gtk_paper_size_free(a4);
    webkit_print_operation_set_page_setup(operation, pageSetup.get());

    // Connected before the print starts, so an early failure is reported too.
    g_signal_connect(operation, "failed", G_CALLBACK(onPrintFailed), nullptr);
    webkit_print_operation_print(operation);
    // TRUE marks the signal as handled, which keeps WebKit from opening its dialog.
    return TRUE;
}

}  // namespace

Status printToFile(WebKitWebView* view, const std::filesystem::path& output) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(output, error);
    // g_filename_to_uri accepts absolute paths only, hence the conversion above.
    gchar* uri = error || output.empty() ? nullptr : g_filename_to_uri(absolute.c_str(), nullptr, nullptr);
    if (uri == nullptr) return fail("Ruta de impresión no válida: «" + output.string() + "».");
    // From here the connection owns the URI and frees it when it ends, so it stays valid for
    // repeated prints.
    g_signal_connect_data(view, "print", G_CALLBACK(onPrint), uri, [](gpointer data, GClosure*) { g_free(data); },
                          GConnectFlags{});
    return {};
}

}  // namespace folvento::platform::linux_gtk
