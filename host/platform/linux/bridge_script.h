#pragma once
// Script text that the window hands to the page: the injected definitions of
// the bound host functions over WebKit's message handlers. Which names may be
// bound, and the host events' script, are every backend's (bridge_rules.h).
#include <string>
#include <vector>

#include "platform/bridge_rules.h"

namespace folvento::platform::linux_gtk {

// Runs at document start in the top frame: defines every name as a global
// function that posts its arguments, as an array, to the message handler of
// the same name and settles with null or with the failure text as a string.
// Free of eval, so the page's content-security policy lets it run.
std::string bridgeScript(const std::vector<std::string>& names);

using platform::pageEventScript;

}  // namespace folvento::platform::linux_gtk
