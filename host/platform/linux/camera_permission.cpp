#include "platform/linux/camera_permission.h"

#include "platform/permission_rules.h"
#include "platform/user_questions.h"

namespace folvento::platform::linux_gtk {

namespace {

PermissionKind kindOf(WebKitPermissionRequest* request) {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return PermissionKind::other;
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const bool cameraOnly = webkit_user_media_permission_is_for_video_device(media) &&
                            !webkit_user_media_permission_is_for_audio_device(media) &&
                            !webkit_user_media_permission_is_for_display_device(media);
    return cameraOnly ? PermissionKind::camera : PermissionKind::otherUserMedia;
}

}  // namespace

// One open question: the request it will answer, held until then.
struct CameraPermission::Pending {
    WebKitPermissionRequest* request;
    std::shared_ptr<bool> alive;
};

CameraPermission::CameraPermission(WebKitWebView* view, std::string allowedOrigin, bool mockDevices)
    : view_(view), allowedOrigin_(std::move(allowedOrigin)), alive_(std::make_shared<bool>(true)) {
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    if (mockDevices) webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
    requestId_ = g_signal_connect(view_, "permission-request", G_CALLBACK(onPermissionRequest), this);
}

CameraPermission::~CameraPermission() {
    *alive_ = false;
    // The view, still referenced, may already have dropped its handlers when it was destroyed.
    if (requestId_ != 0 && g_signal_handler_is_connected(view_, requestId_)) g_signal_handler_disconnect(view_, requestId_);
}

gboolean CameraPermission::onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request,
                                               gpointer selfPointer) {
    auto& self = *static_cast<CameraPermission*>(selfPointer);
    const char* uri = webkit_web_view_get_uri(view);
    if (permissionAnswer(kindOf(request), uri != nullptr ? uri : "", self.allowedOrigin_) ==
        PermissionAnswer::askUser) {
        self.ask(request);
    } else {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

void CameraPermission::ask(WebKitPermissionRequest* request) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view_));
    GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
    GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                               cameraQuestion.question);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", cameraQuestion.detail);
    gtk_window_set_title(GTK_WINDOW(dialog), cameraQuestion.title);
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), cameraQuestion.no, GTK_RESPONSE_REJECT,
                           cameraQuestion.yes, GTK_RESPONSE_ACCEPT, nullptr);
    // Enter or Escape alone never opens the camera.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    auto* pending = new Pending{WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), alive_};
    g_signal_connect_data(dialog, "response", G_CALLBACK(onResponse), pending,
                          [](gpointer data, GClosure*) {
                              auto* unanswered = static_cast<Pending*>(data);
                              // Destroyed without an answer (the window closed): refused.
                              if (unanswered->request != nullptr) {
                                  webkit_permission_request_deny(unanswered->request);
                                  g_object_unref(unanswered->request);
                              }
                              delete unanswered;
                          },
                          GConnectFlags{});
    gtk_widget_show_all(dialog);
}

void CameraPermission::onResponse(GtkDialog* dialog, gint response, gpointer pendingPointer) {
    auto& pending = *static_cast<Pending*>(pendingPointer);
    if (pending.request != nullptr) {
        if (response == GTK_RESPONSE_ACCEPT && *pending.alive) {
            webkit_permission_request_allow(pending.request);
        } else {
            webkit_permission_request_deny(pending.request);
        }
        g_object_unref(pending.request);
        pending.request = nullptr;
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace folvento::platform::linux_gtk
