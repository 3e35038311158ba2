#pragma once
// The camera in the window. WebKitGTK keeps media streams off and refuses a
// page's camera request unless the host answers it: here a request from the
// window's own origin for the camera alone is put to the user in a dialog,
// and every other permission request is refused (permission_rules.h).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace folvento::platform::linux_gtk {

class CameraPermission {
public:
    // `mockDevices`: test builds only, WebKit's own fake camera, so that the
    // camera path runs on a machine without one.
    CameraPermission(WebKitWebView* view, std::string allowedOrigin, bool mockDevices);
    CameraPermission(const CameraPermission&) = delete;
    CameraPermission& operator=(const CameraPermission&) = delete;
    ~CameraPermission();

private:
    struct Pending;
    static gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);
    static void onResponse(GtkDialog* dialog, gint response, gpointer pending);
    void ask(WebKitPermissionRequest* request);

    WebKitWebView* view_;
    std::string allowedOrigin_;
    gulong requestId_ = 0;
    // Dialogs still open when the window goes are closed, which refuses their requests.
    std::shared_ptr<bool> alive_;
};

}  // namespace folvento::platform::linux_gtk
