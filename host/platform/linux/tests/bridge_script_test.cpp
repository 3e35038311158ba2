// The generated scripts run in JavaScriptCore itself, against stand-ins for
// the page's window and WebKit's message handlers.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>
#include <vector>

#include "core/json_text.h"
#include "platform/linux/bridge_script.h"
#include "platform/linux/gobject_ptr.h"

namespace folvento::platform::linux_gtk {
namespace {

// Each test gets its own JavaScriptCore context, so globals set by one test do not reach the next.
// Scripts go in through evaluate, which turns an uncaught exception into a test failure, and
// answers come back as strings through text. Test data enters through setString, without passing
// through the literal writer that is being tested.
class Script : public testing::Test {
protected:
    Script() : context_(jsc_context_new()) {
        // A bare context has no window object. Making it an alias of the global object means that
        // a property set on either name is found through the other.
        evaluate("globalThis.window = globalThis;");
    }

    GObjectPtr<JSCValue> evaluate(const std::string& source) {
        // The length is passed explicitly, so the source may contain a NUL byte without being cut
        // there.
        GObjectPtr<JSCValue> value(jsc_context_evaluate(context_.get(), source.data(), static_cast<gssize>(source.size())));
        if (JSCException* exception = jsc_context_get_exception(context_.get())) {
            ADD_FAILURE() << "script threw: " << jsc_exception_get_message(exception) << "\n" << source;
            // The context keeps the exception until it is cleared. Left in place, it would be
            // reported again by the next evaluate, against a script that did not throw it.
            jsc_context_clear_exception(context_.get());
        }
        return value;
    }

    std::string text(const std::string& source) {
        auto value = evaluate(source);
        // The C string ends at the first NUL, so a value that may contain one has to be compared
        // inside the script and only the verdict read back. The return copies the characters
        // before GCharPtr frees them.
        GCharPtr result(jsc_value_to_string(value.get()));
        return result.get();
    }

    void setString(const char* name, const std::string& value) {
        // The size travels with the bytes, which keeps a NUL inside the text.
        GBytes* bytes = g_bytes_new(value.data(), value.size());
        GObjectPtr<JSCValue> string(jsc_value_new_string_from_bytes(context_.get(), bytes));
        // g_bytes_new made a copy of the text; this gives up the test's own reference to it.
        g_bytes_unref(bytes);
        jsc_context_set_value(context_.get(), name, string.get());
    }

    GObjectPtr<JSCContext> context_;
};

TEST_F(Script, StringLiteralsReadBackAsTheSameText) {
    const std::vector<std::string> cases = {
        "plain.pdf",
        "</script><script>alert(1)</script>.pdf",  // leaves no closing tag behind
        "comillas \" y ' y ` y \\ barra",
        "líneas\nen\rvarias\tpartes",
        "separadores\u2028de\u2029línea",        // line terminators inside a literal break older parsers
        "control \x01\x1f\x7f",
        "ñandú ü € 😀 #1.pdf",
        "${not.a.template}",
        std::string("nulo \0 dentro", 13),      // a NUL must not end the literal early
    };
    for (const auto& value : cases) {
        setString("expected", value);
        // The comparison happens in JavaScript, between the generated literal and the same text
        // handed over as bytes, so line breaks, quotes and NUL are compared before any conversion
        // back to C++.
        EXPECT_EQ(text("String(" + jsonString(value) + " === expected)"), "true") << value;
        const auto literal = jsonString(value);
        // An HTML parser ends an inline script at a closing tag even inside a string literal, so
        // the two characters must not appear next to each other in the output.
        EXPECT_EQ(literal.find("</"), std::string::npos) << literal;
        EXPECT_EQ(literal.find("\u2028"), std::string::npos) << literal;
    }
}

TEST_F(Script, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // The byte 0xFF never occurs in UTF-8, and 0xC3 opens a two-byte sequence that the end of the
    // text cuts off, so each gives one U+FFFD. The literal is split because the escape would
    // otherwise take the following b as another hex digit.
    EXPECT_EQ(text(jsonString("a\xff" "b\xc3")), "a\uFFFDb\uFFFD");
}

TEST_F(Script, PageEventCarriesTheParsedDetail) {
    // The bare context has no DOM events. This minimal CustomEvent keeps the type and the detail,
    // and dispatchEvent stores the last event in seen for the checks below.
    evaluate(R"(
        globalThis.CustomEvent = class { constructor(type, init) { this.type = type; this.detail = init.detail; } };
        globalThis.dispatchEvent = (event) => { globalThis.seen = event; return true; };
    )");
    const std::vector<std::string> names = {
        "informe.pdf",
        "a</script>b\u2028c\u2029d\"e'f\\g.pdf",
        "\xe2\x80\xa8 only a separator",
    };
    for (const auto& name : names) {
        setString("expectedName", name);
        // The host's JSON, as any JSON writer makes it.
        const auto detailJson = text("JSON.stringify({ name: expectedName, pages: [1, 2] })");
        // JSON.stringify leaves closing tags and U+2028 as they are, so they are still raw in
        // detailJson and the script builder has to cope with them.
        evaluate(pageEventScript("folvento-archivo", detailJson));
        EXPECT_EQ(text("seen.type"), "folvento-archivo");
        EXPECT_EQ(text("String(seen.detail.name === expectedName)"), "true") << name;
        EXPECT_EQ(text("seen.detail.pages.join()"), "1,2");
    }
}

TEST_F(Script, BoundNamesBecomeFunctionsSettlingLikeThePagesExpect) {
    // The three handlers cover the ways a post can end: a promise that resolves, one that rejects
    // with an Error, and an exception thrown before there is any promise. Each message is recorded
    // in posted first, whatever the outcome.
    evaluate(R"(
        globalThis.posted = [];
        const handler = (outcome) => ({
            postMessage(message) { posted.push(message); return outcome(); },
        });
        globalThis.webkit = { messageHandlers: {
            kwaUno: handler(() => Promise.resolve(undefined)),
            kwaDos: handler(() => Promise.reject(new Error("No se pudo copiar el PDF."))),
            kwaTres: handler(() => { throw new TypeError("cannot clone"); }),
        } };
    )");
    // The last name has no message handler, and the check below expects it to stay undefined
    // rather than become a function that cannot work.
    evaluate(bridgeScript({"kwaUno", "kwaDos", "kwaTres", "kwaSinManejador"}));

    EXPECT_EQ(text("[typeof kwaUno, typeof kwaDos, typeof kwaTres, typeof kwaSinManejador].join()"),
              "function,function,function,undefined");
    // JSON.stringify tells null from undefined here: a promise resolved with undefined would be
    // recorded as "resolved undefined". The rejection branch records the type of the reason as
    // well as its text.
    evaluate(R"(
        globalThis.outcomes = {};
        const record = (name, promise) => promise.then(
            (value) => { outcomes[name] = "resolved " + JSON.stringify(value); },
            (reason) => { outcomes[name] = "rejected " + typeof reason + " " + reason; });
        record("uno", kwaUno("a", "b"));
        record("dos", kwaDos());
        record("tres", kwaTres(1));
    )");
    // The microtasks ran when the evaluation above returned.
    EXPECT_EQ(text("outcomes.uno"), "resolved null");
    // The handler rejected with an Error, but the page receives only its message as a string,
    // without the "Error: " that converting the object would put in front.
    EXPECT_EQ(text("outcomes.dos"), "rejected string No se pudo copiar el PDF.");
    EXPECT_EQ(text("outcomes.tres"), "rejected string cannot clone");
    // The arguments of a call travel as one array, which is empty for a call without arguments,
    // and a number stays a number.
    EXPECT_EQ(text("JSON.stringify(posted)"), R"([["a","b"],[],[1]])");
    // A page cannot swap a host function for its own by accident.
    EXPECT_EQ(text("kwaUno = null; typeof kwaUno"), "function");
}

}  // namespace
}  // namespace folvento::platform::linux_gtk
