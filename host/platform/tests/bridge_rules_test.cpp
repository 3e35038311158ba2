// The bridge's rules as every backend meets them: which binds are taken, and
// which page calls reach the function, with the texts the page is given.
#include "platform/bridge_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folvento::platform {
namespace {

const std::string origin = "http://127.0.0.1:41234";

HostFunction accepting() {
    return [](const std::vector<std::string>&) -> Status { return {}; };
}

std::string failureText(const Status& status) { return status ? "(ok)" : status.error().text(); }

TEST(BindableName, OnlyAsciiIdentifiersThatNeedNoEscaping) {
    struct Case {
        std::string name;
        bool bindable;
    };
    const std::vector<Case> cases = {
        {"kwaOpenLink", true},
        {"_privada", true},
        {"$dolar", true},
        {"k2", true},
        {"", false},
        {"2k", false},           // a digit cannot start an identifier
        {"con-guion", false},
        {"con espacio", false},
        {"función", false},      // non-ASCII letters are left out on purpose
        {"a.b", false},          // would name a property, not a global
        {std::string("a\0b", 3), false},
    };
    for (const auto& [name, bindable] : cases) EXPECT_EQ(isBindableName(name), bindable) << name;
}

TEST(HostBindingsAdd, RefusesEachBrokenRuleWithItsText) {
    HostBindings bindings(origin);
    ASSERT_TRUE(bindings.add("kwaUno", 1, accepting()));

    EXPECT_EQ(failureText(bindings.add("kwaUno", 0, accepting())), "La función kwaUno ya está registrada.");
    EXPECT_EQ(failureText(bindings.add("no-es-un-nombre", 0, accepting())),
              "Nombre de función del anfitrión no válido: «no-es-un-nombre».");
    EXPECT_EQ(failureText(bindings.add("kwaVacia", 0, HostFunction{})), "La función kwaVacia no tiene implementación.");
    EXPECT_EQ(bindings.names(), std::vector<std::string>{"kwaUno"});

    ASSERT_TRUE(bindings.add("kwaDos", 0, accepting()));
    bindings.freeze();
    EXPECT_EQ(failureText(bindings.add("kwaTarde", 0, accepting())),
              "La función kwaTarde se registró después de la primera navegación.");
    EXPECT_EQ(bindings.names(), (std::vector<std::string>{"kwaUno", "kwaDos"}));
}

TEST(HostBindingsAdd, ANameTheViewRefusedCanBeBoundAgain) {
    HostBindings bindings(origin);
    ASSERT_TRUE(bindings.add("kwaUno", 0, accepting()));
    bindings.remove("kwaUno");
    EXPECT_TRUE(bindings.names().empty());
    EXPECT_TRUE(bindings.add("kwaUno", 0, accepting()));
    EXPECT_EQ(registrationFailure("kwaUno").text(), "No se pudo registrar la función kwaUno.");
}

class HostBindingsCall : public ::testing::Test {
protected:
    HostBindingsCall() : bindings_(origin) {
        const auto recording = [this](const std::vector<std::string>& arguments) -> Status {
            received_.push_back(arguments);
            return {};
        };
        EXPECT_TRUE(bindings_.add("kwaCero", 0, recording));
        EXPECT_TRUE(bindings_.add("kwaUno", 1, recording));
        EXPECT_TRUE(bindings_.add("kwaTres", 3, recording));
        EXPECT_TRUE(bindings_.add("kwaFalla", 0, [](const auto&) -> Status { return fail("No se pudo copiar el PDF."); }));
        bindings_.freeze();
    }
    using Arguments = std::vector<std::optional<std::string>>;
    HostBindings bindings_;
    std::vector<std::vector<std::string>> received_;
};

TEST_F(HostBindingsCall, RefusedCallsNeverRunTheFunction) {
    struct Case {
        const char* why;
        std::string name;
        std::optional<std::string> callerOrigin;
        PageArguments arguments;
        std::string text;
    };
    const std::string oneString = "Llamada no válida a kwaUno: lleva un argumento de texto.";
    const std::string foreign = "Esta página no puede usar las funciones del anfitrión.";
    const std::vector<Case> cases = {
        {"another origin", "kwaUno", "http://example.org:80", Arguments{"a"}, foreign},
        {"another port of the same host", "kwaUno", "http://127.0.0.1:41235", Arguments{"a"}, foreign},
        {"no network origin (file:, data:)", "kwaUno", std::nullopt, Arguments{"a"}, foreign},
        {"another origin asking for a missing name", "kwaNada", "http://example.org:80", Arguments{}, foreign},
        {"a name that was never bound", "kwaNada", origin, Arguments{}, "El anfitrión no tiene la función «kwaNada»."},
        {"no list at all", "kwaUno", origin, std::nullopt, oneString},
        {"too few", "kwaUno", origin, Arguments{}, oneString},
        {"too many", "kwaUno", origin, Arguments{"a", "b"}, oneString},
        {"a number for a string", "kwaUno", origin, Arguments{std::nullopt}, oneString},
        {"one of three is not a string", "kwaTres", origin, Arguments{"a", std::nullopt, "c"},
         "Llamada no válida a kwaTres: lleva 3 argumentos de texto."},
        {"arguments for none", "kwaCero", origin, Arguments{"a"}, "Llamada no válida a kwaCero: no lleva argumentos."},
    };
    for (const auto& c : cases) EXPECT_EQ(failureText(bindings_.call(c.name, c.callerOrigin, c.arguments)), c.text) << c.why;
    EXPECT_TRUE(received_.empty());
}

TEST_F(HostBindingsCall, ExactCallsRunWithTheirTextsAndTheFunctionsFailureIsThePagesText) {
    EXPECT_TRUE(bindings_.call("kwaCero", origin, Arguments{}));
    const std::string withNul("nulo \0 dentro", 13);
    EXPECT_TRUE(bindings_.call("kwaTres", origin, Arguments{"ñandú €", withNul, ""}));
    EXPECT_EQ(received_, (std::vector<std::vector<std::string>>{{}, {"ñandú €", withNul, ""}}));
    EXPECT_EQ(failureText(bindings_.call("kwaFalla", origin, Arguments{})), "No se pudo copiar el PDF.");
}

}  // namespace
}  // namespace folvento::platform
