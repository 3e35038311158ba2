#pragma once
#include <functional>
#include <string>

#include "core/failure.h"

namespace folvento {

struct ViewerHooks {
    // Test builds only: learns the start URL once the server serves.
    std::function<void(const std::string& startUrl)> startUrlReady;
};

// One viewer run: checks the start file, serves the tree on loopback under a
// fresh token, shows the window until it closes, then releases everything in
// reverse order of acquisition.
Status runViewer(const std::string& startPath, const ViewerHooks& hooks = {});

}  // namespace folvento
