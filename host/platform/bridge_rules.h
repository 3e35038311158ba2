#pragma once
// The rules of the host functions every backend binds into its pages, with
// the texts a page's promise is rejected with, and the script that carries a
// host event to the page. A backend keeps one HostBindings, asks it before it
// registers a name with its view, and hands it each call it receives: the
// backend only moves the messages.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "platform/browser_window.h"

namespace folvento::platform {

// True for names the bridge can define as globals of a page: ASCII letters,
// digits, '_' and '$', not starting with a digit.
bool isBindableName(std::string_view name);

// One call as the backend read it from the page: each argument's text, or none
// for a value that is not a string; none as a whole when the page sent no list.
using PageArguments = std::optional<std::vector<std::optional<std::string>>>;

// No host function takes more arguments; a backend reads a longer list as no
// list, so a page cannot make it walk a huge one.
inline constexpr std::size_t maxPageArguments = 16;

class HostBindings {
public:
    // `allowedOrigin` as the backend writes a document's origin.
    explicit HostBindings(std::string allowedOrigin);

    // Accepts each name once, with a function, until freeze().
    Status add(const std::string& name, std::size_t stringArgumentCount, HostFunction function);
    // Takes back a name that the backend's view then refused to register.
    void remove(std::string_view name);
    // The first navigation fixes the set of names: later add() calls fail.
    void freeze();
    bool frozen() const { return frozen_; }
    // In the order they were added.
    std::vector<std::string> names() const;

    // Runs `name` when the calling document is of the allowed origin (none:
    // it has no network origin) and sent exactly the declared number of
    // strings. The rule's failure, or the function's, is the text the page's
    // promise rejects with; a refused call never runs the function.
    Status call(std::string_view name, const std::optional<std::string>& callerOrigin,
                const PageArguments& arguments) const;

private:
    struct Binding {
        std::string name;
        std::size_t argumentCount;
        HostFunction function;
    };
    const Binding* find(std::string_view name) const;

    std::string allowedOrigin_;
    std::vector<Binding> bindings_;
    bool frozen_ = false;
};

// What a backend reports when its view refuses a name that add() accepted.
Failure registrationFailure(std::string_view name);

// Dispatches CustomEvent `eventName` on window with JSON.parse(detailJson) as
// its detail; the JSON travels as a string literal, so any text is safe.
std::string pageEventScript(std::string_view eventName, std::string_view detailJson);

}  // namespace folvento::platform
