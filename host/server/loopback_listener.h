#pragma once
// The server's listening socket on 127.0.0.1, opened before the server exists so
// that the run knows the address and can register the socket's close at once.
#include <memory>
#include <string>

#include "core/failure.h"

namespace folvento::server {

class LoopbackListener {
public:
    // Port 0: the system picks a free port. Failure: the system's text.
    static Result<LoopbackListener> open();

    LoopbackListener(LoopbackListener&&) noexcept;
    LoopbackListener& operator=(LoopbackListener&&) noexcept;
    ~LoopbackListener();

    // "127.0.0.1:PORT"
    const std::string& address() const { return address_; }
    // Harmless once the server has taken the socket over, and when repeated.
    void close();

    struct Socket;

private:
    friend class AssetServer;
    LoopbackListener(std::unique_ptr<Socket> socket, std::string address);
    std::unique_ptr<Socket> socket_;
    std::string address_;
};

}  // namespace folvento::server
