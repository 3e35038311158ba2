// The desktop's handler for the address's scheme, as GIO finds it
// (x-scheme-handler/https in mimeapps.list, xdg-open's source too).
#include <gio/gio.h>
#include <gdk/gdk.h>

#include "platform/default_browser.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/system_language.h"

namespace folvento::platform {

Status openInDefaultBrowser(const std::string& url) {
    // With the display's launch context the browser gets a startup
    // notification, so the window manager raises it above the viewer.
    linux_gtk::GObjectPtr<GAppLaunchContext> context;
    if (GdkDisplay* display = gdk_display_get_default())
        context.reset(G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
    else
        context.reset(g_app_launch_context_new());
    // The viewer's Spanish is its own; the browser keeps the user's language.
    linux_gtk::restoreUserLanguage(context.get());
    GError* error = nullptr;
    const bool launched = g_app_info_launch_default_for_uri(url.c_str(), context.get(), &error);
    linux_gtk::GErrorPtr owned(error);
    // GLib's reason is English and names desktop files; the user is told what failed.
    if (!launched) return fail(linkNotOpenedText);
    return {};
}

}  // namespace folvento::platform
