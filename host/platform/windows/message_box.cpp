#include <windows.h>

#include "core/win32_text.h"
#include "platform/browser_window.h"

namespace folvento::platform {

void showMessage(const std::string& caption, const std::string& text) {
    ::MessageBoxW(nullptr, win32::utf16FromUtf8(text).c_str(), win32::utf16FromUtf8(caption).c_str(),
                  MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace folvento::platform
