#pragma once
// The server's sockets are never inherited by programs the host starts (the
// browser view's helper processes among them): each is created and accepted
// close-on-exec in one step, so no start in between can catch it open.
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <functional>

namespace folvento::server {

// Opens `acceptor` (closed) as an IPv4 TCP socket.
boost::system::error_code openUninherited(boost::asio::ip::tcp::acceptor& acceptor);

using AcceptHandler = std::function<void(boost::system::error_code, boost::asio::ip::tcp::socket)>;

// Waits for the next connection of a listening, non-blocking `acceptor` and
// hands it to `done` as a socket of the acceptor's context, or the failure.
void acceptUninherited(boost::asio::ip::tcp::acceptor& acceptor, AcceptHandler done);

}  // namespace folvento::server
