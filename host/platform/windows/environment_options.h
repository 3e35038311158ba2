#pragma once
// The options the view's environment is created with. The SDK's own options
// class is built on parts of WRL that mingw-w64 does not have, so this is
// the same object by hand, for the first options interface only: the loader
// asks for the later ones and does without them.
#include <windows.h>

#include <WebView2.h>

#include <string>

#include "platform/windows/com_handler.h"

namespace folvento::platform::windows {

struct EnvironmentChoices {
    // The runtime's own texts (its dialogs, menus, print preview), as a
    // BCP 47 tag.
    std::wstring language;
    std::wstring browserArguments;
};

ComPtr<ICoreWebView2EnvironmentOptions> environmentOptions(const EnvironmentChoices& choices);

}  // namespace folvento::platform::windows
