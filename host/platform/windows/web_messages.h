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

// Runs at document creation in the top frame: files dragged in from other
// programs never reach the page, as WebKitGTK never hands them over either;
// the drop posts dropMessageJson with the dropped files as the message's
// objects, whose paths only the host can read.
std::string fileDropScript();
inline constexpr std::string_view dropMessageJson = R"("folventoDrop")";

// Evaluates to true when the page would ask before being left: it cancels a
// beforeunload event, as its leave guard does while work is unfinished.
// WebView2 has no way to close a page that lets the page decide.
std::string leaveProbeScript();

// `script` run once the document has been parsed, in the top frame only:
// WebView2 runs its document scripts in every frame before parsing.
std::string afterParsing(const std::string& script);

}  // namespace folvento::platform::windows
