/*
 * Picks the best PNG for the system's large and small icon sizes, makes an icon of each when the
 * object is created, and gives them to a window through WM_SETICON. The object keeps ownership and
 * destroys them, so it must outlive the window.
 */
#include "platform/windows/window_icon.h"

#include "platform/window_icon_images.h"

namespace folvento::platform::windows {

namespace {

// Windows scales the nearest larger image best; the largest serves above it.
HICON iconOfSize(int size) {
    const WindowIconImage* chosen = nullptr;
    for (const auto& image : windowIconImages()) {
        const bool fits = image.size >= size;
        // With images of 16, 32 and 256, a wanted 20 moves from 16 to 32 and stays there, while a
        // wanted 300 climbs to 256.
        if (chosen == nullptr || (fits && (chosen->size < size || image.size < chosen->size)) ||
            (!fits && chosen->size < size && image.size > chosen->size))
            chosen = &image;
    }
    if (chosen == nullptr) return nullptr;
    // A PNG is an icon resource of its own since Windows Vista.
    auto* bytes = const_cast<PBYTE>(reinterpret_cast<const BYTE*>(chosen->png.data()));
    return ::CreateIconFromResourceEx(bytes, static_cast<DWORD>(chosen->png.size()), TRUE, 0x00030000, size, size,
                                      LR_DEFAULTCOLOR);
}

}  // namespace

WindowIcons::WindowIcons()
    : big_(iconOfSize(::GetSystemMetrics(SM_CXICON))), small_(iconOfSize(::GetSystemMetrics(SM_CXSMICON))) {}

WindowIcons::~WindowIcons() {
    if (big_ != nullptr) ::DestroyIcon(big_);
    if (small_ != nullptr) ::DestroyIcon(small_);
}

void WindowIcons::setOn(HWND window) const {
    if (big_ != nullptr) ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_));
    if (small_ != nullptr) ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_));
}

}  // namespace folvento::platform::windows
