#pragma once
// The loopback HTTP/1.1 server that gives the pages the served tree, the start
// file and the close request. Created on an open listener, it serves from one
// background thread until close().
#include <memory>

#include "core/failure.h"
#include "server/loopback_listener.h"
#include "server/server_config.h"

namespace folvento::server {

class AssetServer {
public:
    // Takes the listener's socket over; closing the listener afterwards does nothing.
    static Result<std::unique_ptr<AssetServer>> create(ServerConfig config, LoopbackListener&& listener);

    AssetServer(const AssetServer&) = delete;
    AssetServer& operator=(const AssetServer&) = delete;
    ~AssetServer();

    // Starts accepting in the background thread; at most once.
    // Failure: the system's text when the thread cannot be started.
    Status start();
    // Closes the listener and every open connection at once, cutting answers in
    // progress, and waits for the background thread. Safe to repeat; not to be
    // called from the server's own thread.
    void close();

    struct State;

private:
    explicit AssetServer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace folvento::server
