#include "server/uninherited_socket.h"

#include <windows.h>

namespace folvento::server {
namespace {

// Winsock sockets are handles: marked not inheritable, no process the host
// starts with inherited handles receives them.
boost::system::error_code keepFromChildren(SOCKET socket) {
    if (::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0)) return {};
    return {static_cast<int>(::GetLastError()), boost::system::system_category()};
}

}  // namespace

boost::system::error_code openUninherited(boost::asio::ip::tcp::acceptor& acceptor) {
    boost::system::error_code ec;
    acceptor.open(boost::asio::ip::tcp::v4(), ec);
    if (!ec) ec = keepFromChildren(acceptor.native_handle());
    return ec;
}

// Completion-port accepts (AcceptEx) take the connection in one step; it is
// marked right after, before the handler can start anything.
void acceptUninherited(boost::asio::ip::tcp::acceptor& acceptor, AcceptHandler done) {
    acceptor.async_accept([&acceptor, done = std::move(done)](boost::system::error_code ec,
                                                             boost::asio::ip::tcp::socket socket) mutable {
        // A connection reset before it was taken is no failure of the listener.
        if (ec == boost::asio::error::connection_aborted) {
            acceptUninherited(acceptor, std::move(done));
            return;
        }
        if (!ec) ec = keepFromChildren(socket.native_handle());
        done(ec, std::move(socket));
    });
}

}  // namespace folvento::server
