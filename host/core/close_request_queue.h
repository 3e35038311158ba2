#pragma once
// One-slot close-request queue plus the run's done signal: the asset server
// puts without waiting, the close watcher waits for whichever comes first.
#include <condition_variable>
#include <mutex>

namespace folvento {

class CloseRequestQueue {
public:
    // Never waits; a request that finds the slot taken is dropped.
    bool tryPut() {
        std::lock_guard lock(mutex_);
        if (pending_) return false;
        pending_ = true;
        changed_.notify_all();
        return true;
    }

    void raiseDone() {
        std::lock_guard lock(mutex_);
        done_ = true;
        changed_.notify_all();
    }

    // True for a close request, false once the done signal is raised.
    bool waitForRequestOrDone() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return pending_ || done_; });
        if (done_) return false;
        pending_ = false;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool pending_ = false;
    bool done_ = false;
};

}  // namespace folvento
