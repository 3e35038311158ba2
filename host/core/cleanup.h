#pragma once
// Clean-up steps registered right after each acquisition, run in reverse order.
#include <functional>
#include <utility>
#include <vector>

namespace folvento {

class CleanupStack {
public:
    CleanupStack() = default;
    CleanupStack(const CleanupStack&) = delete;
    CleanupStack& operator=(const CleanupStack&) = delete;
    ~CleanupStack() { runAll(); }

    void add(std::function<void()> step) { steps_.push_back(std::move(step)); }

    // Runs every registered step, the last registered first; safe to call twice.
    void runAll() {
        while (!steps_.empty()) {
            auto step = std::move(steps_.back());
            steps_.pop_back();
            if (step) step();
        }
    }

private:
    std::vector<std::function<void()>> steps_;
};

// One clean-up for the current scope, cancelled when ownership moves elsewhere.
class ScopedCleanup {
public:
    explicit ScopedCleanup(std::function<void()> step) : step_(std::move(step)) {}
    ScopedCleanup(const ScopedCleanup&) = delete;
    ScopedCleanup& operator=(const ScopedCleanup&) = delete;
    ~ScopedCleanup() { if (step_) step_(); }
    void cancel() { step_ = nullptr; }

private:
    std::function<void()> step_;
};

}  // namespace folvento
