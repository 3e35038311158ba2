/*
 * Serves files over loopback HTTP from a single background thread. start opens the listener and a
 * pipe before it launches the thread; the thread then polls both and answers one connection at a
 * time. stop writes a byte to the pipe, which wakes the poll, then joins the thread and closes the
 * descriptors. The request counter is atomic because another thread may read it while the server
 * runs.
 */
#include "smoke_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace folvento::platform::smoke {

namespace {

// Scripts may come only from the page's own origin, and inline scripts are not allowed.
// WebAssembly may be compiled, while eval of JavaScript stays forbidden.
constexpr const char* kPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; connect-src 'self' blob:; "
    "worker-src 'self' blob:; img-src 'self' data: blob:; font-src 'self' data: blob:; object-src 'none'; "
    "base-uri 'none'; frame-ancestors 'none'";

std::string contentType(const std::filesystem::path& file) {
    if (file.extension() == ".html") return "text/html; charset=utf-8";
    if (file.extension() == ".js") return "text/javascript; charset=utf-8";
    return "application/octet-stream";
}

// A single send may take only part of the bytes, so it is repeated from where the last one ended.
// MSG_NOSIGNAL turns a connection closed by the browser into an error return; otherwise SIGPIPE
// would end the whole test process. On an error the rest of the answer is dropped.
void sendAll(int connection, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

// After a failure the descriptors opened so far stay in the members, and stop, which the
// destructor calls, closes them.
Status SmokeHttpServer::start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return fail(Failure::fromErrno(errno, "socket"));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 from the initialisation above, which asks the system for a free one. The
    // number is known only after bind, hence the getsockname below.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0)
        return fail(Failure::fromErrno(errno, "bind"));
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The pipe must exist before the thread starts, since serve polls its reading end from the
    // first turn.
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) return fail(Failure::fromErrno(errno, "pipe"));
    thread_ = std::thread([this] { serve(); });
    return {};
}

void SmokeHttpServer::stop() {
    // The thread is joinable only if start got to its end and stop has not run yet, so a repeated
    // call does nothing here. Joining comes before closing because serve is still using the
    // descriptors.
    if (thread_.joinable()) {
        (void)!::write(stopPipe_[1], "x", 1);
        thread_.join();
    }
    // Setting each one to -1 keeps a second stop, such as the one from the destructor, from
    // closing a number that the system has since given to something else.
    for (int* fd : {&listener_, &stopPipe_[0], &stopPipe_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void SmokeHttpServer::serve() {
    for (;;) {
        // The array is built anew on each turn, so revents starts at 0. A poll interrupted by a
        // signal therefore falls through both checks and simply polls again.
        pollfd watched[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0 && errno != EINTR) return;
        // The stop pipe is looked at before the listener, so connections still waiting do not
        // delay the end.
        if (watched[1].revents != 0) return;
        if (watched[0].revents == 0) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        answer(connection);
        ::close(connection);
    }
}

void SmokeHttpServer::answer(int connection) {
    std::string request;
    char buffer[4096];
    // Reading ends at the blank line after the headers or once 64 KiB have arrived. A request body
    // is not waited for. A client that stays silent for 5 seconds is given up, because meanwhile
    // nobody else is served.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, 5000) <= 0) return;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // Counted before the file is looked up, so a request that ends in a 404 counts too, while a
    // connection that sends no complete headers normally does not.
    ++requests_;
    std::istringstream line(request.substr(0, request.find("\r\n")));
    std::string method;
    std::string target;
    line >> method >> target;
    // Without a question mark find returns npos and the whole target is kept. For "/?otro=x" the
    // result is "/", which the next line turns into the index page.
    target = target.substr(0, target.find('?'));
    if (target == "/") target = "/index.html";

    std::string status = "404 Not Found";
    std::string body = "no encontrado";
    std::string type = "text/plain; charset=utf-8";
    const auto file = folder_ / target.substr(1);
    if (target.find("..") == std::string::npos && std::filesystem::is_regular_file(file)) {
        std::ifstream in(file, std::ios::binary);
        body.assign(std::istreambuf_iterator<char>(in), {});
        status = "200 OK";
        type = contentType(file);
    }
    // One connection carries one answer, as serve closes it afterwards. With no-store the browser
    // keeps no copy, so loading a page again reaches the server and the counter.
    sendAll(connection, "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nContent-Security-Policy: " + kPolicy +
                            "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
}

}  // namespace folvento::platform::smoke
