#pragma once
// A plain blocking client over a loopback socket, so that tests control exactly
// which bytes go out and when, and can watch the server close the connection.
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace folvento::server::testing {

using Response = boost::beast::http::response<boost::beast::http::string_body>;
using namespace std::chrono_literals;

// "GET /x HTTP/1.1\r\nHost: h\r\n" + extra lines + "\r\n"
std::string requestText(std::string_view method, std::string_view target, std::string_view host,
                        std::string_view extraHeaderLines = {});

class TestConnection {
public:
    explicit TestConnection(const std::string& address);
    ~TestConnection();
    TestConnection(const TestConnection&) = delete;
    TestConnection& operator=(const TestConnection&) = delete;

    bool send(std::string_view bytes);
    // One whole answer; nothing when the connection ends or the time is up first.
    std::optional<Response> receive(bool answerToHead = false, std::chrono::milliseconds timeout = 10s);
    // Up to `count` raw bytes; fewer when the connection ends or the time is up.
    std::string receiveRaw(std::size_t count, std::chrono::milliseconds timeout = 10s);
    // True once the server has ended the connection (end of stream or reset).
    bool waitForClose(std::chrono::milliseconds timeout);

private:
    // Appends what arrives to pending_; false on end, reset or time-out.
    bool fill(std::chrono::steady_clock::time_point deadline);

    std::intptr_t descriptor_ = -1;  // a POSIX descriptor or a Winsock SOCKET
    std::string pending_;
};

}  // namespace folvento::server::testing
