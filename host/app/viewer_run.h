#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/host_functions.h"
#include "core/failure.h"

namespace folvento {

struct ViewerHooks {
    // Test builds only: learns the start URL once the server serves.
    std::function<void(const std::string& startUrl)> startUrlReady;
    // Test builds only: window.print() writes this PDF instead of opening the print dialog.
    std::optional<std::filesystem::path> printToFile;
    // Test builds only: learns every event the host dispatches on the page.
    std::function<void(const std::string& eventName, const std::string& detailJson)> pageEventSent;
    // Test builds only: a fake camera, so that the camera path runs without one.
    bool mockCamera = false;
    // Test builds only: takes each address kwaOpenLink accepted instead of the desktop's browser.
    LinkOpener openLink;
    // Test builds only: script run in every page of the window once it has
    // been parsed, so that a test can call the host functions as a page does.
    std::string pageScript;
    // Test builds only: bound as `testReportFunction`(text) into every page,
    // for such a script to tell the test what the host answered.
    std::function<void(const std::string& text)> pageReport;
};

inline constexpr const char* testReportFunction = "kwaTestReport";

// One viewer run: checks the start file, serves the tree on loopback under a
// fresh token, shows the window until it closes, then releases everything in
// reverse order of acquisition.
Status runViewer(const std::string& startPath, const ViewerHooks& hooks = {});

}  // namespace folvento
