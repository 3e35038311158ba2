// The WebView2 backend's page script, run in JavaScriptCore (the one engine
// here) against a stand-in for window.chrome.webview: a script error would
// leave every Windows page without its host functions, and no Edge runtime
// runs here to show it.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include "platform/linux/gobject_ptr.h"
#include "platform/windows/web_messages.h"

namespace folvento::platform::windows {
namespace {

using linux_gtk::GCharPtr;
using linux_gtk::GObjectPtr;

class WebView2Script : public ::testing::Test {
protected:
    WebView2Script() : context_(jsc_context_new()) {
        // What WebView2 gives a page: postMessage out, "message" events in.
        evaluate(R"(
            globalThis.window = globalThis;
            globalThis.posted = [];
            const listeners = [];
            globalThis.chrome = { webview: {
                postMessage(message) { posted.push(JSON.parse(JSON.stringify(message))); },
                addEventListener(type, listener) { if (type === "message") listeners.push(listener); },
            } };
            globalThis.hostSends = (data) => listeners.forEach((listener) => listener({ data }));
        )");
    }

    GObjectPtr<JSCValue> evaluate(const std::string& source) {
        GObjectPtr<JSCValue> value(jsc_context_evaluate(context_.get(), source.data(), static_cast<gssize>(source.size())));
        if (JSCException* exception = jsc_context_get_exception(context_.get())) {
            ADD_FAILURE() << "script threw: " << jsc_exception_get_message(exception);
            jsc_context_clear_exception(context_.get());
        }
        return value;
    }
    std::string text(const std::string& source) {
        auto value = evaluate(source);
        GCharPtr result(jsc_value_to_string(value.get()));
        return result.get();
    }

    GObjectPtr<JSCContext> context_;
};

TEST_F(WebView2Script, HostFunctionsPostNumberedCallsAndSettleOnTheirOwnReplies) {
    evaluate(bridgeScript({"kwaUno", "kwaDos"}));
    EXPECT_EQ(text("[typeof kwaUno, typeof kwaDos].join()"), "function,function");
    evaluate(R"(
        globalThis.outcomes = {};
        const record = (key, promise) => promise.then(
            (value) => { outcomes[key] = "resolved " + JSON.stringify(value); },
            (reason) => { outcomes[key] = "rejected " + typeof reason + " " + reason; });
        record("uno", kwaUno("a", "ñ"));
        record("dos", kwaDos());
    )");
    EXPECT_EQ(text("JSON.stringify(posted)"),
              R"([{"folventoCall":1,"name":"kwaUno","args":["a","ñ"]},{"folventoCall":2,"name":"kwaDos","args":[]}])");
    // Another message, or a reply to no pending call, settles nothing.
    evaluate(R"(hostSends("hola"); hostSends({ folventoReply: 7 }); hostSends(null);)");
    EXPECT_EQ(text("Object.keys(outcomes).length"), "0");
    // The host's replies as replyJson() writes them, in any order.
    evaluate("hostSends(" + replyJson("2", std::string("No se pudo copiar el PDF.")) + ");");
    evaluate("hostSends(" + replyJson("1", std::nullopt) + ");");
    EXPECT_EQ(text("outcomes.uno"), "resolved null");
    EXPECT_EQ(text("outcomes.dos"), "rejected string No se pudo copiar el PDF.");
    // A reply settles its call once.
    evaluate("hostSends(" + replyJson("2", std::nullopt) + ");");
    EXPECT_EQ(text("outcomes.dos"), "rejected string No se pudo copiar el PDF.");
    EXPECT_EQ(text("kwaUno = null; typeof kwaUno"), "function");
}

TEST_F(WebView2Script, APostThatThrowsRejectsWithItsText) {
    evaluate(R"(chrome.webview.postMessage = () => { throw new TypeError("cannot clone"); };)");
    evaluate(bridgeScript({"kwaUno"}));
    evaluate(R"(kwaUno({}).catch((reason) => { globalThis.reason = typeof reason + " " + reason; });)");
    EXPECT_EQ(text("reason"), "string cannot clone");
}

TEST_F(WebView2Script, AReplacedChannelDoesNotReachTheFunctions) {
    evaluate(bridgeScript({"kwaUno"}));
    evaluate(R"(
        chrome.webview.postMessage = () => { throw new Error("replaced"); };
        kwaUno("a");
    )");
    EXPECT_EQ(text("posted.length"), "1");
}

TEST_F(WebView2Script, FilesDraggedInGoToTheHostAndNeverToThePage) {
    // The window's listeners as the engine would run them: capturing ones first.
    evaluate(R"(
        globalThis.top = globalThis;
        globalThis.withObjects = [];
        chrome.webview.postMessageWithAdditionalObjects = (message, objects) => withObjects.push([message, objects]);
        const windowListeners = { dragover: [], drop: [] };
        globalThis.addEventListener = (type, listener, capture) => {
            if (windowListeners[type]) windowListeners[type][capture === true ? "unshift" : "push"](listener);
        };
        globalThis.pageSaw = [];
        addEventListener("drop", (event) => pageSaw.push(event.dataTransfer.types.join()));
        globalThis.drag = (type, types, files) => {
            const event = { dataTransfer: { types, files, dropEffect: "none" }, prevented: false, stopped: false,
                preventDefault() { this.prevented = true; }, stopImmediatePropagation() { this.stopped = true; } };
            for (const listener of windowListeners[type]) { listener(event); if (event.stopped) break; }
            return [event.prevented, event.dataTransfer.dropEffect].join();
        };
    )");
    evaluate(fileDropScript());
    EXPECT_EQ(text(R"(drag("dragover", ["Files"], []))"), "true,copy");
    EXPECT_EQ(text(R"(drag("drop", ["Files"], [{ name: "a.pdf" }, { name: "b.pdf" }]))"), "true,none");
    EXPECT_EQ(text("JSON.stringify(withObjects)"), R"([["folventoDrop",[{"name":"a.pdf"},{"name":"b.pdf"}]]])");
    // Text or a link dragged inside the page stays the page's.
    EXPECT_EQ(text(R"(drag("drop", ["text/plain"], []))"), "false,none");
    EXPECT_EQ(text("pageSaw.join(';')"), "text/plain");
    EXPECT_EQ(text("withObjects.length"), "1");
}

TEST_F(WebView2Script, ATestPageScriptWaitsForTheDocumentAndSkipsFrames) {
    evaluate(R"(
        globalThis.top = globalThis;
        globalThis.ran = 0;
        let parsed = null;
        globalThis.document = { readyState: "loading",
            addEventListener(type, listener) { if (type === "DOMContentLoaded") parsed = listener; } };
        globalThis.parse = () => { document.readyState = "interactive"; parsed(); };
    )");
    evaluate(afterParsing("ran += 1;"));
    EXPECT_EQ(text("ran"), "0");
    evaluate("parse();");
    EXPECT_EQ(text("ran"), "1");
    evaluate(afterParsing("ran += 1;"));  // a document already parsed runs it at once
    EXPECT_EQ(text("ran"), "2");
    evaluate("globalThis.top = {};");
    evaluate(afterParsing("ran += 1;"));
    EXPECT_EQ(text("ran"), "2");
}

}  // namespace
}  // namespace folvento::platform::windows
