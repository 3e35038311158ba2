#pragma once
// Hands a file the user dropped onto the window to the page. The engine does
// not give pages files dropped from outside, so the host opens that one file
// and lets the page fetch it under "soltado/<n>" until the next drop; no
// other path becomes readable.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "server/dropped_file_slot.h"

namespace folvento {

class DroppedFileForwarder {
public:
    // `notifyPage` receives the event name and the JSON detail.
    DroppedFileForwarder(std::shared_ptr<server::DroppedFileSlot> slot,
                         std::function<void(const std::string&, const std::string&)> notifyPage);

    void forward(const std::filesystem::path& path);

    // The event detail for a drop: {name, size, url} when the page may fetch
    // it, {name, size} when it is too large, {name, error: true} otherwise.
    std::string detailFor(const std::filesystem::path& path);

private:
    std::shared_ptr<server::DroppedFileSlot> slot_;
    std::function<void(const std::string&, const std::string&)> notifyPage_;
};

}  // namespace folvento
