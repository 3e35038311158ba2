/*
 * Keeps the table of host functions a page may call and checks each call before its function runs.
 * A backend fills the table with add(), takes back a name with remove() and ends the adding with
 * freeze(). A call passes the origin, the name and the arguments in that order, and the first
 * check that fails decides the text returned. In the other direction, a host event is wrapped into
 * a script for the page to run.
 */
#include "platform/bridge_rules.h"

#include <algorithm>

#include "core/json_text.h"

namespace folvento::platform {

namespace {

// Every text a page or the host's own start-up can get from the bridge.
namespace text {

std::string lateBind(std::string_view name) {
    return "La función " + std::string(name) + " se registró después de la primera navegación.";
}
std::string badName(std::string_view name) {
    return "Nombre de función del anfitrión no válido: «" + std::string(name) + "».";
}
std::string noFunction(std::string_view name) {
    return "La función " + std::string(name) + " no tiene implementación.";
}
std::string duplicate(std::string_view name) { return "La función " + std::string(name) + " ya está registrada."; }
std::string notRegistered(std::string_view name) { return "No se pudo registrar la función " + std::string(name) + "."; }
const std::string foreignPage = "Esta página no puede usar las funciones del anfitrión.";
std::string unknownFunction(std::string_view name) {
    return "El anfitrión no tiene la función «" + std::string(name) + "».";
}
std::string badCall(std::string_view name, std::size_t count) {
    // The wording follows the count: 0 and 1 have phrases of their own, and 3 gives "lleva 3
    // argumentos de texto".
    const std::string expected = count == 0   ? "no lleva argumentos"
                                 : count == 1 ? "lleva un argumento de texto"
                                              : "lleva " + std::to_string(count) + " argumentos de texto";
    return "Llamada no válida a " + std::string(name) + ": " + expected + ".";
}

}  // namespace text

// Plain range tests do not depend on the locale, and no byte of a non-ASCII UTF-8 character passes
// them.
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Exactly `count` arguments, every one a string.
std::optional<std::vector<std::string>> exactStrings(const PageArguments& arguments, std::size_t count) {
    // A missing list is refused even when count is 0; that case needs a list that is present and
    // empty.
    if (!arguments || arguments->size() != count) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(count);
    for (const auto& argument : *arguments) {
        if (!argument) return std::nullopt;
        texts.push_back(*argument);
    }
    return texts;
}

}  // namespace

bool isBindableName(std::string_view name) {
    // The empty test must come first, since front() needs at least one character.
    if (name.empty() || isAsciiDigit(name.front())) return false;
    return std::ranges::all_of(name, [](char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '$'; });
}

HostBindings::HostBindings(std::string allowedOrigin) : allowedOrigin_(std::move(allowedOrigin)) {}

// A refusal leaves the table as it was; the function is moved in only after every check has
// passed.
Status HostBindings::add(const std::string& name, std::size_t stringArgumentCount, HostFunction function) {
    if (frozen_) return fail(text::lateBind(name));
    if (!isBindableName(name)) return fail(text::badName(name));
    if (!function) return fail(text::noFunction(name));
    if (find(name) != nullptr) return fail(text::duplicate(name));
    bindings_.push_back({name, stringArgumentCount, std::move(function)});
    return {};
}

void HostBindings::remove(std::string_view name) {
    // An unknown name removes nothing, and the bindings that stay keep their order. This also
    // works after freeze().
    std::erase_if(bindings_, [&](const Binding& binding) { return binding.name == name; });
}

void HostBindings::freeze() { frozen_ = true; }

std::vector<std::string> HostBindings::names() const {
    std::vector<std::string> names;
    for (const auto& binding : bindings_) names.push_back(binding.name);
    return names;
}

Status HostBindings::call(std::string_view name, const std::optional<std::string>& callerOrigin,
                          const PageArguments& arguments) const {
    // Checked first, so that another origin learns nothing, not even which
    // names exist.
    if (!callerOrigin || *callerOrigin != allowedOrigin_) return fail(text::foreignPage);
    // The origin has matched exactly by now, so naming the unknown function or the expected
    // arguments tells only the allowed page.
    const Binding* binding = find(name);
    if (binding == nullptr) return fail(text::unknownFunction(name));
    const auto strings = exactStrings(arguments, binding->argumentCount);
    if (!strings) return fail(text::badCall(name, binding->argumentCount));
    // The function can rely on getting exactly argumentCount strings.
    return binding->function(*strings);
}

// Names are unique because add() refuses duplicates, so the first match is the only one. The
// pointer leads into bindings_ and must not be kept across an add() or remove().
const HostBindings::Binding* HostBindings::find(std::string_view name) const {
    const auto found = std::ranges::find(bindings_, name, &Binding::name);
    return found == bindings_.end() ? nullptr : &*found;
}

Failure registrationFailure(std::string_view name) { return Failure::withText(text::notRegistered(name)); }

std::string pageEventScript(std::string_view eventName, std::string_view detailJson) {
    // The detail is encoded twice: {"a":1} is written as a string literal, which JSON.parse turns
    // back into an object. Text that is not valid JSON makes JSON.parse throw in the page, and no
    // event is dispatched.
    return "window.dispatchEvent(new CustomEvent(" + jsonString(eventName) +
           ", { detail: JSON.parse(" + jsonString(detailJson) + ") }));";
}

}  // namespace folvento::platform
