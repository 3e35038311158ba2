// FolventoPDF-test: the viewer exactly as shipped, but it prints the start URL
// and then every event the host dispatches on the page ("event NAME DETAIL")
// on its standard output, so that window tests can talk to its server and see
// what the page was told; with a second argument, window.print() writes that
// PDF file instead of opening the print dialog; the camera is the browser
// view's own fake one. An address kwaOpenLink accepts is printed ("link URL")
// instead of opening a browser. FOLVENTO_TEST_PAGE_SCRIPT, when set, runs in
// every page once parsed, and what it passes to kwaTestReport(text) is printed
// as "report JSON-STRING". Built for the tests only, never installed.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "app/viewer_run.h"
#include "core/json_text.h"
#include "platform/browser_window.h"
#include "platform/system_language.h"

int main(int argc, char** argv) {
    folvento::platform::useSpanishTexts();
    const char* pageScript = std::getenv("FOLVENTO_TEST_PAGE_SCRIPT");
    folvento::ViewerHooks hooks{
        .startUrlReady = [](const std::string& url) { std::cout << url << std::endl; },
        .printToFile = argc > 2 ? std::optional<std::filesystem::path>(argv[2]) : std::nullopt,
        .pageEventSent = [](const std::string& eventName, const std::string& detailJson) {
            std::cout << "event " << eventName << ' ' << detailJson << std::endl;
        },
        .mockCamera = true,
        // The link rules refuse line breaks, so an address is one line.
        .openLink = [](const std::string& url) -> folvento::Status {
            std::cout << "link " << url << std::endl;
            return {};
        },
        .pageScript = pageScript != nullptr ? pageScript : "",
        .pageReport = [](const std::string& text) { std::cout << "report " << folvento::jsonString(text) << std::endl; },
    };
    auto outcome = folvento::runViewer(argc > 1 ? argv[1] : "", hooks);
    if (!outcome) {
        folvento::platform::showMessage("Folvento PDF", outcome.error().text());
        return 1;
    }
    return 0;
}
