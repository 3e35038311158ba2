#pragma once
// A question of the window's own (user_questions.h) in a Win32 dialog with
// the two answers as its buttons: MessageBoxW cannot name its buttons, and
// the task dialog is missing from the common controls Windows loads for a
// program without a manifest.
#include <windows.h>

#include "platform/user_questions.h"

namespace folvento::platform::windows {

// Modal over `owner`; true when the user chose `question.yes`. The refusing
// button has the focus and is the default, and Escape or closing the dialog
// refuses too.
bool userAgrees(HWND owner, const UserQuestion& question);

}  // namespace folvento::platform::windows
