#include "platform/linux/message_locale_rules.h"

namespace folvento::platform::linux_gtk {

std::vector<VariableSetting> spanishTextVariables(const LocaleState& state) {
    std::vector<VariableSetting> settings{{"LANGUAGE", spanishLanguageList}};
    if (!state.messagesArePlain || !state.neutralLocaleExists) return settings;
    // A locale that does not load takes every category down with it, and
    // LC_ALL outranks LC_MESSAGES; either way the process already ran with
    // the plain locale in every category, which the neutral one only makes UTF-8.
    const bool replaceAll = !state.environmentLoads || state.allCategoriesSet;
    settings.push_back({replaceAll ? "LC_ALL" : "LC_MESSAGES", neutralLocale});
    return settings;
}

}  // namespace folvento::platform::linux_gtk
