#pragma once
// Page-callable host functions: one script-message handler with reply per
// name, and one user script that turns them into global functions.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/browser_window.h"

namespace folvento::platform::linux_gtk {

class HostBridge {
public:
    // `allowedOrigin` as originOf() writes it.
    HostBridge(WebKitWebView* view, std::string allowedOrigin);
    HostBridge(const HostBridge&) = delete;
    HostBridge& operator=(const HostBridge&) = delete;
    ~HostBridge();

    Status bind(const std::string& name, std::size_t stringArgumentCount, HostFunction function);
    // Freezes the set of names and installs the script; later binds fail.
    void installScript();

private:
    struct Binding;
    static gboolean onMessage(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                              gpointer bindingPointer);
    void answer(const Binding& binding, JSCValue* value, WebKitScriptMessageReply* reply) const;

    WebKitWebView* view_;
    WebKitUserContentManager* manager_;
    std::string allowedOrigin_;
    std::vector<std::unique_ptr<Binding>> bindings_;
    bool scriptInstalled_ = false;
};

}  // namespace folvento::platform::linux_gtk
