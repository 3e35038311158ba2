#pragma once
// Leaving a page that holds unfinished work: the page's beforeunload asks,
// and the window puts the question to the user in Spanish, whatever the
// system language; closing the window asks the same way.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace folvento::platform::linux_gtk {

struct LeaveQuestionText {
    static constexpr const char* title = "Folvento PDF · Salir";
    static constexpr const char* question = "¿Salir de esta página?";
    static constexpr const char* detail = "Si sales ahora, perderás el trabajo que no has guardado.";
    static constexpr const char* stay = "_Quedarse";
    static constexpr const char* leave = "_Salir";
};

// Puts the question above to the user, over the view's window: true when
// they choose to leave. "Quedarse" is the default, so Enter or Escape alone
// never loses the work.
bool userChoosesToLeave(WebKitWebView* view);

}  // namespace folvento::platform::linux_gtk
