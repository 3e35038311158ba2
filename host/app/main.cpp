// Entry point: the one place where a failure becomes a message box.
#include <string>

#include "app/viewer_run.h"
#include "platform/browser_window.h"

namespace {
constexpr const char* caption = "Folvento PDF";
}

int main(int argc, char** argv) {
    // Only the first argument counts, compared exactly (case included).
    const std::string first = argc > 1 ? argv[1] : "";
    auto outcome = folvento::runViewer(first);
    if (!outcome) {
        folvento::platform::showMessage(caption, outcome.error().text());
        return 1;
    }
    return 0;
}
