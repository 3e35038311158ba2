#pragma once
// Which addresses the window may show: its own origin only. Every backend
// reads origins with these, so a page's origin means the same everywhere.
#include <optional>
#include <string>
#include <string_view>

namespace folvento::platform {

// "scheme://host:port" of an http or https address, scheme and host in lower
// case and the port always written out; none for addresses without a network
// origin (file:, data:, about:, …).
std::optional<std::string> originOf(std::string_view uri);

// True when a frame may load `uri`: an address of `allowedOrigin`, a blob: URL
// that origin made (downloads of generated files), or the empty documents
// about:blank / about:srcdoc, which take the origin of the page that opens them.
bool isAllowedNavigation(std::string_view uri, std::string_view allowedOrigin);

}  // namespace folvento::platform
