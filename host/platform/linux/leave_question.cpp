/*
 * Shows the leave question in a modal GTK dialog and waits in a nested main loop for the answer,
 * so other events of the program are still handled meanwhile.
 */
#include "platform/linux/leave_question.h"

#include <string>

#include "platform/user_questions.h"

namespace folvento::platform::linux_gtk {

bool userChoosesToLeave(WebKitWebView* view) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // For a view not placed in a window, GTK returns the topmost widget instead, which can't be
    // cast to a window; the dialog then has no parent.
    GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
    GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", leaveQuestion.question);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", leaveQuestion.detail);
    gtk_window_set_title(GTK_WINDOW(dialog), leaveQuestion.title);
    // Underlined access keys: Alt+Q stays, Alt+S leaves.
    const std::string stay = std::string("_") + leaveQuestion.no;
    const std::string leave = std::string("_") + leaveQuestion.yes;
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), stay.c_str(), GTK_RESPONSE_REJECT, leave.c_str(), GTK_RESPONSE_ACCEPT,
                           nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    // Only the leave button gives ACCEPT; closing the dialog gives another response and counts as
    // staying.
    const bool leaves = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
    gtk_widget_destroy(dialog);
    return leaves;
}

}  // namespace folvento::platform::linux_gtk
