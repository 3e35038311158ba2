// The shell's handler for the address's scheme (the user's default browser or
// mail program), started as a double click on a link would.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "core/cleanup.h"
#include "core/win32_text.h"
#include "platform/default_browser.h"

namespace folvento::platform {

Status openInDefaultBrowser(const std::string& url) {
    // Some handlers are shell extensions reached through COM, which the
    // calling thread must have started; a thread that already did keeps its mode.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ScopedCleanup endCom([com] {
        if (SUCCEEDED(com)) ::CoUninitialize();
    });
    const HINSTANCE outcome =
        ::ShellExecuteW(nullptr, L"open", win32::utf16FromUtf8(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW's result is an error code when 32 or below, for compatibility with 16-bit Windows.
    if (reinterpret_cast<INT_PTR>(outcome) <= 32) return fail(linkNotOpenedText);
    return {};
}

}  // namespace folvento::platform
