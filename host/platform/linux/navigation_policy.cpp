/*
 * Reduces a URI to scheme, host and port, and allows a navigation when these equal the allowed
 * origin's. Whatever can't be reduced has no origin and is refused, apart from two blank pages.
 */
#include "platform/linux/navigation_policy.h"

#include <glib.h>

#include <memory>

#include "platform/linux/gobject_ptr.h"

namespace folvento::platform::linux_gtk {

namespace {

struct GUriUnref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};

int defaultPort(std::string_view scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return -1;
}

}  // namespace

std::optional<std::string> originOf(std::string_view uri) {
    const std::string text(uri);
    std::unique_ptr<GUri, GUriUnref> parsed(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!parsed) return std::nullopt;
    const char* host = g_uri_get_host(parsed.get());
    if (host == nullptr || host[0] == '\0') return std::nullopt;
    GCharPtr scheme(g_ascii_strdown(g_uri_get_scheme(parsed.get()), -1));
    GCharPtr lowerHost(g_ascii_strdown(host, -1));
    int port = g_uri_get_port(parsed.get());
    // GLib reports a missing port as -1. Scheme HTTP with host LocalHost and no port ends as http,
    // localhost and 80, equal to a URI that names port 80.
    if (port == -1) port = defaultPort(scheme.get());
    if (port == -1) return std::nullopt;
    return std::string(scheme.get()) + "://" + lowerHost.get() + ":" + std::to_string(port);
}

bool isAllowedNavigation(std::string_view uri, std::string_view allowedOrigin) {
    // These have no host and so no origin; the comparison below would refuse them.
    if (uri == "about:blank" || uri == "about:srcdoc") return true;
    const auto allowed = originOf(allowedOrigin);
    if (!allowed) return false;
    // A blob: URL carries the origin of the document that created it.
    constexpr std::string_view blobPrefix = "blob:";
    // What remains is parsed like any other URI, so "blob:null" yields no origin and is refused.
    if (uri.starts_with(blobPrefix)) uri.remove_prefix(blobPrefix.size());
    const auto origin = originOf(uri);
    return origin && *origin == *allowed;
}

}  // namespace folvento::platform::linux_gtk
