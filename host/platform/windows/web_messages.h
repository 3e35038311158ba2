#pragma once
// The bridge's messages over WebView2's one web-message channel: the script
// that defines the host functions in the page, the page's call as the host
// reads it, and the host's answer. Which calls may run is HostBindings'.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bridge_rules.h"

namespace folvento::platform::windows {

// Runs at document creation in the top frame: every name becomes a global
// function that posts {folventoCall, name, args} and settles when the host's
// {folventoReply} with the same number comes back (with "error": rejected with
// that text). Free of eval, so the page's content-security policy lets it run.
std::string bridgeScript(const std::vector<std::string>& names);

struct PageCall {
    std::string id;  // the call's number, as digits
    std::string name;
    PageArguments arguments;
};

// The call in the JSON of a web message; none for any other message, which
// the host ignores (it cannot answer what it cannot number).
std::optional<PageCall> readPageCall(std::string_view json);

// The answer to call `id`: resolved with null, or rejected with `failureText`.
std::string replyJson(const std::string& id, const std::optional<std::string>& failureText);

}  // namespace folvento::platform::windows
