#include "platform/linux/bridge_script.h"

#include "core/json_text.h"

namespace folvento::platform::linux_gtk {

std::string bridgeScript(const std::vector<std::string>& names) {
    const std::string list = jsonStringList(names);
    // The handlers are taken now, before any page script can replace
    // window.webkit. WebKit rejects with an Error carrying the host's text;
    // the pages expect that text itself.
    return R"JS((() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers) return;
  for (const name of [)JS" + list + R"JS(]) {
    const handler = handlers[name];
    if (!handler) continue;
    const hostFunction = async (...args) => {
      try {
        await handler.postMessage(args);
        return null;
      } catch (error) {
        throw (error && typeof error.message === "string") ? error.message : String(error);
      }
    };
    Object.defineProperty(window, name, { value: hostFunction, writable: false, configurable: false });
  }
})();
)JS";
}

}  // namespace folvento::platform::linux_gtk
