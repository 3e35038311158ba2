#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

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
};

// One viewer run: checks the start file, serves the tree on loopback under a
// fresh token, shows the window until it closes, then releases everything in
// reverse order of acquisition.
Status runViewer(const std::string& startPath, const ViewerHooks& hooks = {});

}  // namespace folvento
