/*
 * Turns the process's messages Spanish through environment variables and remembers the user's
 * values. useSpanishTexts saves them, examines the current locale and applies the settings chosen
 * by spanishTextVariables; restoreUserLanguage hands the saved values to a launch context.
 */
#include "platform/system_language.h"

#include <locale.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/linux/message_locale_rules.h"
#include "platform/linux/system_language.h"

namespace folvento::platform {
namespace {

struct UserVariable {
    const char* name;
    std::optional<std::string> value;
};

// The variables useSpanishTexts() may change, as the user had them.
UserVariable userVariables[] = {{"LANGUAGE", {}}, {"LC_ALL", {}}, {"LC_MESSAGES", {}}};
bool userVariablesSaved = false;

// Tries a locale without changing the process's own; an empty name means the one the environment
// describes.
bool loads(const char* name) {
    const locale_t locale = ::newlocale(LC_ALL_MASK, name, nullptr);
    if (locale == nullptr) return false;
    ::freelocale(locale);
    return true;
}

bool isPlain(const char* name) {
    return name == nullptr || std::string(name) == "C" || std::string(name) == "POSIX";
}

}  // namespace

void useSpanishTexts() {
    for (auto& variable : userVariables)
        if (const char* value = std::getenv(variable.name)) variable.value = value;
    userVariablesSaved = true;
    // A program starts in the "C" locale, so the environment's must be loaded before LC_MESSAGES
    // is queried. If that fails, "C" stays.
    std::setlocale(LC_ALL, "");

    const char* all = std::getenv("LC_ALL");
    // If LANG names a missing locale and LC_ALL is unset, messages are plain and the environment
    // doesn't load, so LC_ALL becomes C.UTF-8 where that exists.
    const linux_gtk::LocaleState state{
        .messagesArePlain = isPlain(std::setlocale(LC_MESSAGES, nullptr)),
        .environmentLoads = loads(""),
        .allCategoriesSet = all != nullptr && all[0] != '\0',
        .neutralLocaleExists = loads(linux_gtk::neutralLocale),
    };
    // In the environment, since the browser view's helper processes take
    // their language from it when they start.
    for (const auto& setting : linux_gtk::spanishTextVariables(state))
        ::setenv(setting.name.c_str(), setting.value.c_str(), 1);
    std::setlocale(LC_ALL, "");
}

namespace linux_gtk {

void restoreUserLanguage(GAppLaunchContext* context) {
    // With nothing saved, the empty entries would unset variables the user may have set.
    if (!userVariablesSaved) return;
    for (const auto& variable : userVariables) {
        if (variable.value) g_app_launch_context_setenv(context, variable.name, variable.value->c_str());
        else g_app_launch_context_unsetenv(context, variable.name);
    }
}

}  // namespace linux_gtk
}  // namespace folvento::platform
