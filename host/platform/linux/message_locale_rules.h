#pragma once
// Which environment variables make gettext (the C library's, GTK's and
// WebKit's translations) answer in Spanish. GNU gettext reads LANGUAGE first,
// but ignores it while the messages locale is the plain "C" one, and a child
// process that cannot load the locale its environment names falls back to
// that plain locale entirely. Platform-free.
#include <string>
#include <vector>

namespace folvento::platform::linux_gtk {

inline constexpr const char* spanishLanguageList = "es_ES:es";
// Glibc's own locale (built in since 2.35): translates nothing by itself, so
// LANGUAGE decides.
inline constexpr const char* neutralLocale = "C.UTF-8";

struct LocaleState {
    bool messagesArePlain = false;   // this process's LC_MESSAGES is "C" or "POSIX"
    bool environmentLoads = true;    // every locale the environment names exists here
    bool allCategoriesSet = false;   // LC_ALL is set, so it outranks LC_MESSAGES
    bool neutralLocaleExists = true;
};

struct VariableSetting {
    std::string name;
    std::string value;
    bool operator==(const VariableSetting&) const = default;
};

std::vector<VariableSetting> spanishTextVariables(const LocaleState& state);

}  // namespace folvento::platform::linux_gtk
