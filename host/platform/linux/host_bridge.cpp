#include "platform/linux/host_bridge.h"

#include <algorithm>
#include <optional>

#include "core/json_text.h"
#include "platform/linux/bridge_script.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/navigation_policy.h"

namespace folvento::platform::linux_gtk {

struct HostBridge::Binding {
    HostBridge* bridge;
    std::string name;
    std::size_t argumentCount;
    HostFunction function;
    gulong signalId = 0;
};

namespace {

// Page script can post to window.webkit.messageHandlers directly, so the shape
// of the call is checked here as well as in the injected wrapper.
std::optional<std::vector<std::string>> stringArguments(JSCValue* value, std::size_t expectedCount) {
    if (!jsc_value_is_array(value)) return std::nullopt;
    GObjectPtr<JSCValue> length(jsc_value_object_get_property(value, "length"));
    if (!jsc_value_is_number(length.get()) || jsc_value_to_double(length.get()) != static_cast<double>(expectedCount))
        return std::nullopt;
    std::vector<std::string> arguments;
    arguments.reserve(expectedCount);
    for (std::size_t index = 0; index < expectedCount; ++index) {
        GObjectPtr<JSCValue> item(jsc_value_object_get_property_at_index(value, static_cast<guint>(index)));
        if (!jsc_value_is_string(item.get())) return std::nullopt;
        // jsc_value_to_string ends at the first U+0000 and drops lone surrogate
        // halves; the string's JSON form keeps every character, escaped.
        GCharPtr literal(jsc_value_to_json(item.get(), 0));
        auto text = literal ? jsonStringText(literal.get()) : std::nullopt;
        if (!text) return std::nullopt;
        arguments.push_back(std::move(*text));
    }
    return arguments;
}

std::string expectedArguments(std::size_t count) {
    if (count == 0) return "no lleva argumentos";
    if (count == 1) return "lleva un argumento de texto";
    return "lleva " + std::to_string(count) + " argumentos de texto";
}

void replyError(WebKitScriptMessageReply* reply, const std::string& text) {
    webkit_script_message_reply_return_error_message(reply, text.c_str());
}

}  // namespace

HostBridge::HostBridge(WebKitWebView* view, std::string allowedOrigin)
    : view_(view),
      manager_(webkit_web_view_get_user_content_manager(view)),
      allowedOrigin_(std::move(allowedOrigin)) {}

HostBridge::~HostBridge() {
    for (const auto& binding : bindings_) {
        g_signal_handler_disconnect(manager_, binding->signalId);
        webkit_user_content_manager_unregister_script_message_handler(manager_, binding->name.c_str());
    }
}

Status HostBridge::bind(const std::string& name, std::size_t stringArgumentCount, HostFunction function) {
    if (scriptInstalled_) return fail("La función " + name + " se registró después de la primera navegación.");
    if (!isBindableName(name)) return fail("Nombre de función del anfitrión no válido: «" + name + "».");
    if (!function) return fail("La función " + name + " no tiene implementación.");
    const bool taken = std::ranges::any_of(bindings_, [&](const auto& binding) { return binding->name == name; });
    if (taken) return fail("La función " + name + " ya está registrada.");

    auto binding = std::make_unique<Binding>(Binding{this, name, stringArgumentCount, std::move(function)});
    const std::string signal = "script-message-with-reply-received::" + name;
    binding->signalId = g_signal_connect(manager_, signal.c_str(), G_CALLBACK(onMessage), binding.get());
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager_, name.c_str(), nullptr)) {
        g_signal_handler_disconnect(manager_, binding->signalId);
        return fail("No se pudo registrar la función " + name + ".");
    }
    bindings_.push_back(std::move(binding));
    return {};
}

void HostBridge::installScript() {
    if (scriptInstalled_) return;
    scriptInstalled_ = true;
    if (bindings_.empty()) return;
    std::vector<std::string> names;
    for (const auto& binding : bindings_) names.push_back(binding->name);
    const std::string source = bridgeScript(names);
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager_, script);
    webkit_user_script_unref(script);
}

gboolean HostBridge::onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer bindingPointer) {
    const auto& binding = *static_cast<const Binding*>(bindingPointer);
    binding.bridge->answer(binding, value, reply);
    return TRUE;
}

void HostBridge::answer(const Binding& binding, JSCValue* value, WebKitScriptMessageReply* reply) const {
    // Handlers exist in every frame and on error pages; only the window's own
    // origin may reach the host.
    const char* shown = webkit_web_view_get_uri(view_);
    const auto origin = shown != nullptr ? originOf(shown) : std::nullopt;
    if (!origin || *origin != allowedOrigin_) {
        replyError(reply, "Esta página no puede usar las funciones del anfitrión.");
        return;
    }
    const auto arguments = stringArguments(value, binding.argumentCount);
    if (!arguments) {
        replyError(reply, "Llamada no válida a " + binding.name + ": " + expectedArguments(binding.argumentCount) + ".");
        return;
    }
    const Status outcome = binding.function(*arguments);
    if (!outcome) {
        replyError(reply, outcome.error().text());
        return;
    }
    GObjectPtr<JSCValue> null(jsc_value_new_null(jsc_value_get_context(value)));
    webkit_script_message_reply_return_value(reply, null.get());
}

}  // namespace folvento::platform::linux_gtk
