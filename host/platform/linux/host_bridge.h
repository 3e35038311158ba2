#pragma once
// Page-callable host functions: one script-message handler with reply per
// name, and one user script that turns them into global functions. The rules
// of a bind and of a call are HostBindings'; this only moves WebKit's messages.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/bridge_rules.h"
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
    struct Handler;
    static gboolean onMessage(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                              gpointer handlerPointer);
    void answer(const Handler& handler, JSCValue* value, WebKitScriptMessageReply* reply) const;

    WebKitWebView* view_;
    WebKitUserContentManager* manager_;
    HostBindings bindings_;
    std::vector<std::unique_ptr<Handler>> handlers_;
};

}  // namespace folvento::platform::linux_gtk
