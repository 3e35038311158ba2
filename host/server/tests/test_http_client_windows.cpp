// The test client's socket calls on Windows (Winsock).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "test_http_client.h"

namespace folvento::server::testing {
namespace {

// SOCKET is unsigned while the shared header stores a signed integer; INVALID_SOCKET corresponds
// to -1, the value descriptor_ starts with.
SOCKET socketOf(std::intptr_t descriptor) { return static_cast<SOCKET>(descriptor); }

// The server's own io_context starts Winsock too; a test may connect first.
struct WinsockStarted {
    // Runs while the program's globals are set up, before a test body can open a socket.
    // WSAStartup may be called more than once in a process, so a second start elsewhere does no
    // harm.
    WinsockStarted() {
        WSADATA data{};
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
} winsockStarted;

// Zero or negative once the deadline has passed; callers must check this before polling, because
// WSAPoll takes a negative time-out as waiting without end.
int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
}

}  // namespace

TestConnection::TestConnection(const std::string& address) {
    auto colon = address.rfind(':');
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(std::stoi(address.substr(colon + 1))));
    ::inet_pton(AF_INET, address.substr(0, colon).c_str(), &peer.sin_addr);
    const SOCKET opened = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (opened == INVALID_SOCKET) throw std::runtime_error("socket failed");
    descriptor_ = static_cast<std::intptr_t>(opened);
    if (::connect(opened, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0)
        throw std::runtime_error("connect to " + address + " failed");
}

TestConnection::~TestConnection() {
    if (descriptor_ != -1) ::closesocket(socketOf(descriptor_));
}

// Repeats until the whole text is handed over, as one call may take only a part; false once the
// connection fails.
bool TestConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const int sent = ::send(socketOf(descriptor_), bytes.data(), static_cast<int>(bytes.size()), 0);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// One wait and one read: success means that at least one byte was added to pending_, not that a
// whole answer is there. Callers loop with the same deadline.
bool TestConnection::fill(std::chrono::steady_clock::time_point deadline) {
    const int left = millisecondsUntil(deadline);
    if (left <= 0) return false;
    WSAPOLLFD watch{socketOf(descriptor_), POLLRDNORM, 0};
    if (::WSAPoll(&watch, 1, left) <= 0) return false;
    char buffer[64 * 1024];
    const int got = ::recv(socketOf(descriptor_), buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(got));
    return true;
}

// Ends in one of three ways: a time-out gives false, while a poll event for a hang-up or error, or
// a read without bytes, gives true. Data read on the way is dropped and does not reach pending_.
bool TestConnection::waitForClose(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Taken again on each turn, so a server that keeps sending cannot stretch the wait beyond
        // the deadline.
        const int left = millisecondsUntil(deadline);
        if (left <= 0) return false;
        WSAPOLLFD watch{socketOf(descriptor_), POLLRDNORM, 0};
        const int ready = ::WSAPoll(&watch, 1, left);
        if (ready == 0) return false;
        // A reset shows as POLLHUP or POLLERR without readable data.
        if (ready < 0 || (watch.revents & (POLLHUP | POLLERR)) != 0) return true;
        char buffer[64 * 1024];
        const int got = ::recv(socketOf(descriptor_), buffer, sizeof buffer, 0);
        if (got <= 0) return true;
        // Bytes still in flight (the rest of an answer) are read past.
    }
}

}  // namespace folvento::server::testing
