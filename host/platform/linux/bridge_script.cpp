#include "platform/linux/bridge_script.h"

#include <glib.h>

#include <cstdio>

#include "platform/linux/gobject_ptr.h"

namespace folvento::platform::linux_gtk {

namespace {

void appendUnicodeEscape(std::string& out, gunichar character) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(character));
    out += escape;
}

}  // namespace

std::string javaScriptStringLiteral(std::string_view text) {
    // Host text such as a file name may carry any bytes; script source must be UTF-8.
    GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    std::string out = "\"";
    for (const gchar* cursor = valid.get(); *cursor != '\0'; cursor = g_utf8_next_char(cursor)) {
        const gunichar character = g_utf8_get_char(cursor);
        switch (character) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // "<" keeps "</script>" and "<!--" inert should the text ever land in markup.
                if (character < 0x20 || character == 0x7f || character == '<' || character == 0x2028 ||
                    character == 0x2029) {
                    appendUnicodeEscape(out, character);
                } else {
                    out.append(cursor, static_cast<std::size_t>(g_utf8_next_char(cursor) - cursor));
                }
        }
    }
    out += '"';
    return out;
}

bool isBindableName(std::string_view name) {
    if (name.empty()) return false;
    const auto isStart = [](char c) { return g_ascii_isalpha(c) || c == '_' || c == '$'; };
    if (!isStart(name.front())) return false;
    for (char c : name) {
        if (!isStart(c) && !g_ascii_isdigit(c)) return false;
    }
    return true;
}

std::string bridgeScript(const std::vector<std::string>& names) {
    std::string list;
    for (const auto& name : names) {
        if (!list.empty()) list += ", ";
        list += javaScriptStringLiteral(name);
    }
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

std::string pageEventScript(std::string_view eventName, std::string_view detailJson) {
    return "window.dispatchEvent(new CustomEvent(" + javaScriptStringLiteral(eventName) +
           ", { detail: JSON.parse(" + javaScriptStringLiteral(detailJson) + ") }));";
}

}  // namespace folvento::platform::linux_gtk
