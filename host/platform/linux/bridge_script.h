#pragma once
// Script text that the window hands to the page: the injected definitions of
// the bound host functions, and the dispatch of host events.
#include <string>
#include <string_view>
#include <vector>

namespace folvento::platform::linux_gtk {

// True for names that can be defined as globals by the bridge script.
bool isBindableName(std::string_view name);

// Runs at document start in the top frame: defines every name as a global
// function that posts its arguments, as an array, to the message handler of
// the same name and settles with null or with the failure text as a string.
// Free of eval, so the page's content-security policy lets it run.
std::string bridgeScript(const std::vector<std::string>& names);

// Dispatches CustomEvent `eventName` on window with JSON.parse(detailJson) as detail.
std::string pageEventScript(std::string_view eventName, std::string_view detailJson);

}  // namespace folvento::platform::linux_gtk
