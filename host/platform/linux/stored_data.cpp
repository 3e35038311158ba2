/*
 * Switches off storage and databases in a view's settings, and cookies in the data manager; these
 * are separate objects, so neither call covers the other.
 */
#include "platform/linux/stored_data.h"

namespace folvento::platform::linux_gtk {

void refuseStoredData(WebKitSettings* settings) {
    webkit_settings_set_enable_html5_local_storage(settings, FALSE);
    webkit_settings_set_enable_html5_database(settings, FALSE);
}

void refuseCookies(WebKitWebsiteDataManager* dataManager) {
    webkit_cookie_manager_set_accept_policy(webkit_website_data_manager_get_cookie_manager(dataManager),
                                            WEBKIT_COOKIE_POLICY_ACCEPT_NEVER);
}

}  // namespace folvento::platform::linux_gtk
