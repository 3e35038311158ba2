#include "platform/linux/message_locale_rules.h"

#include <gtest/gtest.h>

namespace folvento::platform::linux_gtk {
namespace {

TEST(SpanishTextVariables, AskForSpanishAndLeaveThePlainLocaleOnlyWhereGettextNeedsIt) {
    const VariableSetting language{"LANGUAGE", "es_ES:es"};
    struct Case {
        const char* environment;  // what the user's environment was like
        LocaleState state;
        std::vector<VariableSetting> settings;
    };
    const Case cases[] = {
        // LANG=en_US.UTF-8, installed: LANGUAGE alone outranks it.
        {"a real locale", {.messagesArePlain = false}, {language}},
        // LANG=C: gettext ignores LANGUAGE until messages leave the plain locale.
        {"LANG=C", {.messagesArePlain = true}, {language, {"LC_MESSAGES", "C.UTF-8"}}},
        // LC_ALL=C outranks LC_MESSAGES.
        {"LC_ALL=C", {.messagesArePlain = true, .allCategoriesSet = true}, {language, {"LC_ALL", "C.UTF-8"}}},
        // LANG=de_DE.UTF-8, not installed: a helper's setlocale would fail as a whole.
        {"a missing locale", {.messagesArePlain = true, .environmentLoads = false}, {language, {"LC_ALL", "C.UTF-8"}}},
        // Before glibc 2.35 there is nothing better than the plain locale.
        {"no C.UTF-8", {.messagesArePlain = true, .neutralLocaleExists = false}, {language}},
    };
    for (const auto& c : cases) EXPECT_EQ(spanishTextVariables(c.state), c.settings) << c.environment;
}

}  // namespace
}  // namespace folvento::platform::linux_gtk
