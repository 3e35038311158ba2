// Entry point: the one place where a failure becomes a message box.
#include <string>

#include "app/program_arguments.h"
#include "app/viewer_run.h"
#include "platform/browser_window.h"
#include "registration/registration.h"

namespace {

constexpr const char* caption = "Folvento PDF";

folvento::Status runRegistration(folvento::registration::Action action) {
    auto outcome = folvento::registration::registerOpenWith(action);
    if (outcome) folvento::platform::showMessage(caption, std::string(folvento::registration::successText(action)));
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    using folvento::registration::Action;
    // Only the first argument counts, compared exactly (case included).
    const std::vector<std::string> arguments = folvento::programArguments(argc, argv);
    const std::string first = arguments.empty() ? "" : arguments.front();
    folvento::Status outcome = first == "--registrar" ? runRegistration(Action::add)
                               : first == "--quitar"  ? runRegistration(Action::remove)
                                                      : folvento::runViewer(first);
    if (!outcome) {
        folvento::platform::showMessage(caption, outcome.error().text());
        return 1;
    }
    return 0;
}
