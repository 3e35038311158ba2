// POSIX only: the descriptor limit is lowered so that opening the listener fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "server/loopback_listener.h"

namespace folvento::server {
namespace {

TEST(LoopbackListenerTest, a_listener_that_cannot_open_gives_the_system_text) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Lower the limit to the lowest free descriptor, so the next one cannot be had.
    int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    auto listener = LoopbackListener::open();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_FALSE(listener.has_value());
    EXPECT_EQ(listener.error().text(), "Too many open files");
}

}  // namespace
}  // namespace folvento::server
