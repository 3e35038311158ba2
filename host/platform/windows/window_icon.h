#pragma once
// The program's icon on its window, from the PNG images compiled into the
// executable (window_icon_images.h): the large one for Alt+Tab, the small
// one for the title bar and the taskbar.
#include <windows.h>

namespace folvento::platform::windows {

class WindowIcons {
public:
    WindowIcons();
    WindowIcons(const WindowIcons&) = delete;
    WindowIcons& operator=(const WindowIcons&) = delete;
    ~WindowIcons();

    // Each icon that could be made; none is missing on a working system.
    void setOn(HWND window) const;

private:
    HICON big_ = nullptr;
    HICON small_ = nullptr;
};

}  // namespace folvento::platform::windows
