#pragma once
// The pages store nothing in the browser, and the view does not let them:
// what a page could leave behind for a later one is switched off where
// WebKitGTK allows it. The HTTP cache keeps nothing either, since every
// answer of the asset server says "no-store".
#include <webkit2/webkit2.h>

namespace folvento::platform::linux_gtk {

// Local and session storage and the databases (IndexedDB) of a view.
void refuseStoredData(WebKitSettings* settings);

// Cookies of every page of a context.
void refuseCookies(WebKitWebsiteDataManager* dataManager);

}  // namespace folvento::platform::linux_gtk
