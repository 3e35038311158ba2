/*
 * Opens a non-blocking TCP listener on the loopback address and owns it until it is closed or
 * moved away. In open() the setup steps share one error code, and each is skipped once an earlier
 * one has failed. Whether socket_ is set is the whole state: a closed or moved-from listener has
 * none, and close() then does nothing.
 */
#include "server/loopback_listener.h"

#include "server/listener_socket.h"
#include "server/uninherited_socket.h"

#include <boost/system/system_error.hpp>

namespace folvento::server {
namespace asio = boost::asio;
using asio::ip::tcp;

Result<LoopbackListener> LoopbackListener::open() {
    std::unique_ptr<Socket> socket;
    // Asio reports a failure to set up its reactor (out of descriptors) only by throwing.
    try {
        socket = std::make_unique<Socket>();
    } catch (const boost::system::system_error& error) {
        return fail(error.code().message());
    }
    const tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
    boost::system::error_code ec = openUninherited(socket->acceptor);
    if (!ec) socket->acceptor.bind(loopback, ec);
    if (!ec) socket->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    // A wake-up without a connection must not block the server's thread in accept.
    if (!ec) socket->acceptor.non_blocking(true, ec);
    if (ec) return fail(ec.message());
    // The bind asked for port 0, so the real port has to be read back from the socket.
    tcp::endpoint bound = socket->acceptor.local_endpoint(ec);
    if (ec) return fail(ec.message());
    std::string address = bound.address().to_string() + ":" + std::to_string(bound.port());
    return LoopbackListener(std::move(socket), std::move(address));
}

LoopbackListener::LoopbackListener(std::unique_ptr<Socket> socket, std::string address)
    : socket_(std::move(socket)), address_(std::move(address)) {}

LoopbackListener::LoopbackListener(LoopbackListener&&) noexcept = default;

LoopbackListener& LoopbackListener::operator=(LoopbackListener&& other) noexcept {
    // Without this test a self-move would close the very socket it is meant to keep.
    if (this != &other) {
        close();
        socket_ = std::move(other.socket_);
        address_ = std::move(other.address_);
    }
    return *this;
}

LoopbackListener::~LoopbackListener() { close(); }

void LoopbackListener::close() {
    if (!socket_) return;
    boost::system::error_code ignored;
    // Closing is best effort, so an error is dropped. The address stays readable afterwards.
    socket_->acceptor.close(ignored);
    socket_.reset();
}

}  // namespace folvento::server
