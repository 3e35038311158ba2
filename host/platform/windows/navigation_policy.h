#pragma once
// Which addresses the window may show: its own origin only. The same rules as
// the Linux backend's, without GLib.
#include <optional>
#include <string>
#include <string_view>

namespace folvento::platform::windows {

// "scheme://host:port" of an http or https address, scheme and host in lower
// case and the port always written out; none for any other address.
std::optional<std::string> originOf(std::string_view uri);

// True when the window may load `uri`: an address of `allowedOrigin`, a blob:
// URL that origin made (downloads of generated files), or about:blank.
bool isAllowedNavigation(std::string_view uri, std::string_view allowedOrigin);

}  // namespace folvento::platform::windows
