#pragma once
// The Asio side of LoopbackListener, shared with the server that takes it over.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>

#include "server/loopback_listener.h"

namespace folvento::server {

struct LoopbackListener::Socket {
    // The acceptor belongs to this context, so both travel together.
    std::unique_ptr<boost::asio::io_context> io = std::make_unique<boost::asio::io_context>(1);
    boost::asio::ip::tcp::acceptor acceptor{*io};
};

}  // namespace folvento::server
