/*
 * Carries calls from page script to host functions and sends the outcome back. A bind enters the
 * function in the bindings and connects a WebKit message handler under the same name;
 * installScript then closes the set of names and adds the script built from them. A message
 * reaches onMessage, which finds its bridge through the Handler record, and answer passes the
 * converted arguments and the view's current origin to the bindings. Binds have to come before
 * installScript.
 */
#include "platform/linux/host_bridge.h"

#include "core/json_text.h"
#include "platform/linux/bridge_script.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/navigation_policy.h"

namespace folvento::platform::linux_gtk {

// The signal connection of one name's message handler.
struct HostBridge::Handler {
    HostBridge* bridge;
    std::string name;
    gulong signalId = 0;
};

namespace {

// Page script can post to window.webkit.messageHandlers directly, so any
// value may arrive; HostBindings decides what a call may be.
PageArguments pageArguments(JSCValue* value) {
    if (!jsc_value_is_array(value)) return std::nullopt;
    GObjectPtr<JSCValue> length(jsc_value_object_get_property(value, "length"));
    if (!jsc_value_is_number(length.get())) return std::nullopt;
    const double count = jsc_value_to_double(length.get());
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(count >= 0 && count <= static_cast<double>(maxPageArguments))) return std::nullopt;
    std::vector<std::optional<std::string>> arguments;
    for (std::size_t index = 0; index < static_cast<std::size_t>(count); ++index) {
        GObjectPtr<JSCValue> item(jsc_value_object_get_property_at_index(value, static_cast<guint>(index)));
        if (!jsc_value_is_string(item.get())) {
            // A non-string keeps its place as an empty entry: ["a", 5] gives "a" and nothing,
            // still two arguments.
            arguments.emplace_back();
            continue;
        }
        // jsc_value_to_string ends at the first U+0000 and drops lone surrogate
        // halves; the string's JSON form keeps every character, escaped.
        GCharPtr literal(jsc_value_to_json(item.get(), 0));
        arguments.push_back(literal ? jsonStringText(literal.get()) : std::nullopt);
    }
    return arguments;
}

}  // namespace

// Takes no reference on the view or its manager, so both must outlive the bridge; the destructor
// still uses the manager.
HostBridge::HostBridge(WebKitWebView* view, std::string allowedOrigin)
    : view_(view),
      manager_(webkit_web_view_get_user_content_manager(view)),
      bindings_(std::move(allowedOrigin)) {}

HostBridge::~HostBridge() {
    // The connections hold raw pointers to the Handler records, so they are cut before the records
    // are freed with the vector.
    for (const auto& handler : handlers_) {
        g_signal_handler_disconnect(manager_, handler->signalId);
        webkit_user_content_manager_unregister_script_message_handler(manager_, handler->name.c_str());
    }
}

Status HostBridge::bind(const std::string& name, std::size_t stringArgumentCount, HostFunction function) {
    FOLVENTO_TRY(bindings_.add(name, stringArgumentCount, std::move(function)));
    // On the heap because the signal keeps this address: growth of the vector moves the
    // unique_ptr, not the record.
    auto handler = std::make_unique<Handler>(Handler{this, name});
    const std::string signal = "script-message-with-reply-received::" + name;
    // Connected before the name is registered, so no message can arrive without a receiver.
    handler->signalId = g_signal_connect(manager_, signal.c_str(), G_CALLBACK(onMessage), handler.get());
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager_, name.c_str(), nullptr)) {
        // The record dies on return, so its connection must go first; removing the name keeps the
        // bindings in step with the registered handlers.
        g_signal_handler_disconnect(manager_, handler->signalId);
        bindings_.remove(name);
        return fail(registrationFailure(name));
    }
    handlers_.push_back(std::move(handler));
    return {};
}

void HostBridge::installScript() {
    // A second call ends here, so the script is added once.
    if (bindings_.frozen()) return;
    bindings_.freeze();
    const auto names = bindings_.names();
    if (names.empty()) return;
    const std::string source = bridgeScript(names);
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager_, script);
    // The manager holds its own reference to the script.
    webkit_user_script_unref(script);
}

gboolean HostBridge::onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer handlerPointer) {
    const auto& handler = *static_cast<const Handler*>(handlerPointer);
    handler.bridge->answer(handler, value, reply);
    // TRUE tells WebKit that the reply is dealt with here.
    return TRUE;
}

void HostBridge::answer(const Handler& handler, JSCValue* value, WebKitScriptMessageReply* reply) const {
    // Handlers exist in every frame and on error pages; only a view showing
    // the window's own origin may reach the host.
    const char* shown = webkit_web_view_get_uri(view_);
    const auto origin = shown != nullptr ? originOf(shown) : std::nullopt;
    const Status outcome = bindings_.call(handler.name, origin, pageArguments(value));
    if (!outcome) {
        webkit_script_message_reply_return_error_message(reply, outcome.error().text().c_str());
        return;
    }
    // Host functions report only success or failure, so a successful call gives the page null.
    GObjectPtr<JSCValue> null(jsc_value_new_null(jsc_value_get_context(value)));
    webkit_script_message_reply_return_value(reply, null.get());
}

}  // namespace folvento::platform::linux_gtk
