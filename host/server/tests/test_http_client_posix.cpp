// The test client's socket calls on POSIX.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "test_http_client.h"

namespace folvento::server::testing {

TestConnection::TestConnection(const std::string& address) {
    auto colon = address.rfind(':');
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(std::stoi(address.substr(colon + 1))));
    ::inet_pton(AF_INET, address.substr(0, colon).c_str(), &peer.sin_addr);
    descriptor_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor_ < 0 || ::connect(static_cast<int>(descriptor_), reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0)
        throw std::runtime_error("connect to " + address + " failed");
}

TestConnection::~TestConnection() {
    if (descriptor_ >= 0) ::close(static_cast<int>(descriptor_));
}

// Loops because the system may take only part of the bytes; each turn drops what was sent.
// MSG_NOSIGNAL turns a write to a closed connection into a false result instead of a signal that
// would end the test program.
bool TestConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t sent = ::send(static_cast<int>(descriptor_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool TestConnection::fill(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // Worked out anew on each turn, so interrupted calls do not extend the deadline. The cast
        // drops fractions: with 0.9 ms left the count is 0 and the time is up.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd watch{static_cast<int>(descriptor_), POLLIN, 0};
        int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[64 * 1024];
        ssize_t got = ::recv(static_cast<int>(descriptor_), buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        // 0 is the end of the stream and a negative result an error such as a reset; both end the
        // reading.
        if (got <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
}

// Reads straight from the socket and drops what it gets, without adding it to pending_, so an
// answer still wanted must be received before this call.
bool TestConnection::waitForClose(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd watch{static_cast<int>(descriptor_), POLLIN, 0};
        int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // No event before the deadline means that the connection is still open.
        if (ready == 0) return false;
        char buffer[64 * 1024];
        ssize_t got = ::recv(static_cast<int>(descriptor_), buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        // Here the end of the stream or a receive error is the awaited result, the reverse of
        // fill().
        if (got <= 0) return true;
        // Bytes still in flight (the rest of an answer) are read past.
    }
}

}  // namespace folvento::server::testing
