#pragma once
// The one file dropped onto the window from outside, for engines that do not
// hand such files to the page: the page fetches it by its sequence number.
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "core/served_file.h"

namespace folvento::server {

class DroppedFileSlot {
public:
    // Replaces the previous drop; the first drop gets sequence 1.
    std::uint64_t put(ServedFile file) {
        std::lock_guard lock(mutex_);
        current_ = std::move(file);
        return ++sequence_;
    }

    // Only the latest drop is served, so a stale page address stops working.
    std::optional<ServedFile> find(std::uint64_t sequence) const {
        std::lock_guard lock(mutex_);
        if (sequence == 0 || sequence != sequence_) return std::nullopt;
        return current_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<ServedFile> current_;
    std::uint64_t sequence_ = 0;
};

}  // namespace folvento::server
