/*
 * Checks the order and the number of times clean-up steps run, by having each step leave a mark in
 * a local list or counter.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cleanup.h"

namespace folvento {
namespace {

TEST(CleanupStack, steps_run_in_reverse_order_of_registration_once) {
    std::vector<std::string> order;
    {
        CleanupStack cleanups;
        cleanups.add([&] { order.push_back("close file"); });
        cleanups.add([&] { order.push_back("close listener"); });
        cleanups.add([&] { order.push_back("close server"); });
        cleanups.runAll();
        // The second call, and then the end of the scope, must add nothing to the list.
        cleanups.runAll();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"close server", "close listener", "close file"}));
}

TEST(CleanupStack, a_step_registered_while_cleaning_up_still_runs) {
    std::vector<int> order;
    CleanupStack cleanups;
    cleanups.add([&] { order.push_back(1); });
    // Step 2 was registered last, so it runs first and adds step 3, which then becomes the newest
    // and runs before step 1.
    cleanups.add([&] {
        order.push_back(2);
        cleanups.add([&] { order.push_back(3); });
    });
    cleanups.runAll();
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1}));
}

TEST(ScopedCleanup, runs_at_scope_end_unless_cancelled) {
    int runs = 0;
    { ScopedCleanup cleanup([&] { ++runs; }); }
    {
        ScopedCleanup cleanup([&] { ++runs; });
        cleanup.cancel();
    }
    // The first scope adds one and the cancelled one adds nothing.
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace folvento
