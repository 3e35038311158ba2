#pragma once
// Leaving a page that holds unfinished work: the page's beforeunload asks,
// and the window puts the question to the user in Spanish, whatever the
// system language; closing the window asks the same way.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace folvento::platform::linux_gtk {

// Puts leaveQuestion (user_questions.h) to the user, over the view's window: true when
// they choose to leave. "Quedarse" is the default, so Enter or Escape alone
// never loses the work.
bool userChoosesToLeave(WebKitWebView* view);

}  // namespace folvento::platform::linux_gtk
