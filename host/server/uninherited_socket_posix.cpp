#include "server/uninherited_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace folvento::server {
namespace {

boost::system::error_code lastError() { return {errno, boost::system::system_category()}; }

// Hands `descriptor` to `target`, or closes it when that fails.
template <class Target>
boost::system::error_code adopt(Target& target, int descriptor) {
    boost::system::error_code ec;
    target.assign(boost::asio::ip::tcp::v4(), descriptor, ec);
    if (ec) ::close(descriptor);
    return ec;
}

}  // namespace

boost::system::error_code openUninherited(boost::asio::ip::tcp::acceptor& acceptor) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return lastError();
    return adopt(acceptor, descriptor);
}

namespace {

// Takes one waiting connection into `socket`; would_block when none waits.
boost::system::error_code acceptWaiting(boost::asio::ip::tcp::acceptor& acceptor, boost::asio::ip::tcp::socket& socket) {
    int descriptor;
    do {
        descriptor = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        // A connection reset before it was taken is no failure of the listener.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) return boost::asio::error::would_block;
        return lastError();
    }
    return adopt(socket, descriptor);
}

}  // namespace

// Asio's own accept leaves the connection inheritable; the descriptor is
// taken here instead once the listener is readable.
void acceptUninherited(boost::asio::ip::tcp::acceptor& acceptor, AcceptHandler done) {
    acceptor.async_wait(boost::asio::ip::tcp::acceptor::wait_read,
                        [&acceptor, done = std::move(done)](boost::system::error_code ec) mutable {
                            boost::asio::ip::tcp::socket socket(acceptor.get_executor());
                            if (!ec) ec = acceptWaiting(acceptor, socket);
                            if (ec == boost::asio::error::would_block) {
                                acceptUninherited(acceptor, std::move(done));
                                return;
                            }
                            done(ec, std::move(socket));
                        });
}

}  // namespace folvento::server
