// Entry point: the one place where a failure becomes a message box.
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/program_arguments.h"
#include "app/viewer_run.h"
#include "platform/browser_window.h"
#include "platform/system_language.h"
#include "registration/registration.h"

namespace {

constexpr const char* caption = "Folvento PDF";

folvento::Status runRegistration(folvento::registration::Action action) {
    auto outcome = folvento::registration::registerOpenWith(action);
    if (outcome) folvento::platform::showMessage(caption, std::string(folvento::registration::successText(action)));
    return outcome;
}

// Asked for on a terminal, so answered there; no window. A closed or full
// standard output is a failed run.
int printAnswer(const std::string& text) {
    const bool written = std::fputs(text.c_str(), stdout) >= 0;
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    folvento::platform::useSpanishTexts();
    using folvento::RunMode;
    using folvento::registration::Action;
    // Only the first argument counts.
    const std::vector<std::string> arguments = folvento::programArguments(argc, argv);
    const std::string first = arguments.empty() ? "" : arguments.front();
    const RunMode mode = folvento::runModeOf(first);
    if (mode == RunMode::help) return printAnswer(folvento::helpText());
    if (mode == RunMode::version) return printAnswer(folvento::versionText());
    folvento::Status outcome = mode == RunMode::registerOpenWith ? runRegistration(Action::add)
                               : mode == RunMode::removeOpenWith ? runRegistration(Action::remove)
                                                                 : folvento::runViewer(first);
    if (!outcome) {
        folvento::platform::showMessage(caption, outcome.error().text());
        return 1;
    }
    return 0;
}
