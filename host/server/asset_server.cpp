/*
 * Runs an accept loop and its sessions on one io_context in a background thread. Creation moves
 * the listener's socket into the state, starting queues the first accept before the thread runs,
 * and each accepted connection becomes a session and queues the next accept. Closing posts the
 * shutdown to that thread and joins it, so running handlers and shutdown never overlap. The mutex
 * guards only the lifecycle flags and the thread handle, which callers share.
 */
#include "server/asset_server.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/start_thread.h"
#include "server/listener_socket.h"
#include "server/session.h"
#include "server/socket_send.h"
#include "server/uninherited_socket.h"

namespace folvento::server {
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// After a failed accept (out of descriptors, say) the loop waits instead of spinning.
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(100);

}  // namespace

// Everything below except the close bookkeeping is touched only on the server's thread.
struct AssetServer::State {
    State(ServerConfig serverConfig, std::unique_ptr<LoopbackListener::Socket> socket)
        : config(std::move(serverConfig)), listener(std::move(socket)), retryTimer(*listener->io) {}

    void doAccept() {
        acceptUninherited(listener->acceptor, [this](boost::system::error_code ec, tcp::socket socket) {
            // A completion already queued when the shutdown ran still arrives here and must not
            // start anything new.
            if (closing) return;
            onAccept(ec, std::move(socket));
        });
    }

    void onAccept(boost::system::error_code ec, tcp::socket socket) {
        if (closing) return;
        if (ec) {
            // No accept is pending during the wait; the timer's handler resumes the loop unless it
            // was cancelled.
            retryTimer.expires_after(kAcceptRetryDelay);
            retryTimer.async_wait([this](boost::system::error_code waitError) {
                if (!waitError && !closing) doAccept();
            });
            return;
        }
        std::erase_if(sessions, [](const std::weak_ptr<Session>& session) { return session.expired(); });
        auto session = std::make_shared<Session>(std::move(socket), config);
        // The list does not own the session: once this function returns, only the pointers held by
        // pending handlers keep it alive.
        sessions.push_back(session);
        session->run();
        doAccept();
    }

    void shutDownAll() {
        // Set first, so that handlers run after this point queue no further work and run() can
        // return.
        closing = true;
        boost::system::error_code ignored;
        listener->acceptor.close(ignored);
        retryTimer.cancel();
        for (const auto& weak : sessions)
            if (auto session = weak.lock()) session->stop();
        sessions.clear();
    }

    // Declared first so that it outlives sessions that pending handlers still hold.
    const ServerConfig config;
    std::unique_ptr<LoopbackListener::Socket> listener;
    asio::steady_timer retryTimer;
    std::vector<std::weak_ptr<Session>> sessions;
    bool closing = false;

    std::mutex lifecycleMutex;
    bool started = false;
    bool closed = false;
    std::thread thread;
};

Result<std::unique_ptr<AssetServer>> AssetServer::create(ServerConfig config, LoopbackListener&& listener) {
    LoopbackListener taken = std::move(listener);
    // A listener already taken over or closed is reported as EBADF.
    if (!taken.socket_ || !taken.socket_->acceptor.is_open()) return fail(Failure::fromErrno(EBADF));
    auto state = std::make_unique<State>(std::move(config), std::move(taken.socket_));
    return std::unique_ptr<AssetServer>(new AssetServer(std::move(state)));
}

AssetServer::AssetServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

AssetServer::~AssetServer() { close(); }

Status AssetServer::start() {
    std::lock_guard lock(state_->lifecycleMutex);
    // A repeated start, or one after closing, does nothing and reports success.
    if (state_->started || state_->closed) return {};
    state_->started = true;
    // The accept must be queued before the thread starts, because run() returns at once when it
    // has no work.
    state_->doAccept();
    // run() returns once close() has ended the accept loop and every session.
    FOLVENTO_ASSIGN_OR_RETURN(state_->thread, startThread([state = state_.get()] {
        keepSendsFromSignalling();
        state->listener->io->run();
    }));
    return {};
}

void AssetServer::close() {
    std::lock_guard lock(state_->lifecycleMutex);
    if (state_->closed) return;
    state_->closed = true;
    // Without a thread nothing runs the io_context, so a posted shutdown would never execute; it
    // is done directly instead.
    if (!state_->thread.joinable()) {
        state_->shutDownAll();
        return;
    }
    asio::post(*state_->listener->io, [state = state_.get()] { state->shutDownAll(); });
    // The lock is held while joining, so a second caller returns only after the shutdown is
    // complete. The server's thread never takes this mutex in the shutdown, so the two cannot
    // block each other.
    state_->thread.join();
}

}  // namespace folvento::server
