#pragma once
// The server's sockets are never inherited by programs the host starts (the
// browser view's helper processes among them): each is created and accepted
// close-on-exec in one step, so no start in between can catch it open.
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace folvento::server {

// Opens `acceptor` (closed) as an IPv4 TCP socket.
boost::system::error_code openUninherited(boost::asio::ip::tcp::acceptor& acceptor);

// Takes one waiting connection of a listening, non-blocking `acceptor` into
// `socket` (closed, of the same context); would_block when none waits.
boost::system::error_code acceptUninherited(boost::asio::ip::tcp::acceptor& acceptor, boost::asio::ip::tcp::socket& socket);

}  // namespace folvento::server
