// Test helper, Windows only: prints the files of the clipboard's CF_HDROP
// list as UTF-8, one per line, the way a program pasting them would read them.
#include <windows.h>

#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "core/win32_text.h"

int main() {
    _setmode(_fileno(stdout), _O_BINARY);  // "\n" stays one byte for the reading test
    if (!::OpenClipboard(nullptr)) return 2;
    HANDLE data = ::GetClipboardData(CF_HDROP);
    if (data == nullptr) {
        ::CloseClipboard();
        return 3;
    }
    auto drop = static_cast<HDROP>(data);
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT index = 0; index < count; ++index) {
        std::wstring path(::DragQueryFileW(drop, index, nullptr, 0) + 1, L'\0');
        path.resize(::DragQueryFileW(drop, index, path.data(), static_cast<UINT>(path.size())));
        std::fputs((folvento::win32::utf8FromUtf16(path) + "\n").c_str(), stdout);
    }
    ::CloseClipboard();
    return 0;
}
