// FolventoPDF-test: the viewer exactly as shipped, but it prints the start URL
// on its standard output so that window tests can talk to its server. Built
// for the tests only, never installed.
#include <iostream>
#include <string>

#include "app/viewer_run.h"
#include "platform/browser_window.h"

int main(int argc, char** argv) {
    folvento::ViewerHooks hooks{.startUrlReady = [](const std::string& url) { std::cout << url << std::endl; }};
    auto outcome = folvento::runViewer(argc > 1 ? argv[1] : "", hooks);
    if (!outcome) {
        folvento::platform::showMessage("Folvento PDF", outcome.error().text());
        return 1;
    }
    return 0;
}
