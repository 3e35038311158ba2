/*
 * Sends memory parts or a file stretch to a connected socket. Both send functions retry after an
 * interrupting signal, return 0 when the socket is full and turn other errors into a Failure.
 * sendfile has no flags argument, so it relies on the socket already being non-blocking and on
 * keepSendsFromSignalling having run on the sending thread.
 */
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "server/socket_send.h"

namespace folvento::server {

void keepSendsFromSignalling() {
    // Blocked on this thread only: sendfile then reports EPIPE, and the signal
    // stays pending on a thread that never takes it.
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
}

Result<std::size_t> sendBytes(std::intptr_t socket, std::span<const std::span<const std::byte>> parts, bool more) {
    std::array<iovec, kMaxSendParts> vectors{};
    const std::size_t count = std::min(parts.size(), kMaxSendParts);
    for (std::size_t i = 0; i < count; ++i)
        vectors[i] = {const_cast<std::byte*>(parts[i].data()), parts[i].size()};
    msghdr message{};
    message.msg_iov = vectors.data();
    message.msg_iovlen = count;
    // These flags hold for this one call: no SIGPIPE and no waiting, whatever the socket's own
    // mode.
    const int flags = MSG_NOSIGNAL | MSG_DONTWAIT | (more ? MSG_MORE : 0);
    for (;;) {
        ssize_t sent = ::sendmsg(static_cast<int>(socket), &message, flags);
        if (sent >= 0) return static_cast<std::size_t>(sent);
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::size_t{0};
        if (errno != EINTR) return fail(Failure::fromErrno(errno, "send"));
    }
}

// The length must be above zero, because a sendfile result of 0 is taken to mean that the file
// ended.
Result<std::size_t> sendFileStretch(std::intptr_t socket, const ReadOnlyFile& file, std::uint64_t offset, std::size_t length) {
    for (;;) {
        // Passing a position leaves the descriptor's own file offset unmoved, so sends that share
        // the file do not disturb each other.
        auto position = static_cast<off_t>(offset);
        ssize_t sent = ::sendfile(static_cast<int>(socket), static_cast<int>(file.nativeHandle()), &position, length);
        if (sent > 0) return static_cast<std::size_t>(sent);
        if (sent == 0) return fail(Failure::fromErrno(EIO, "sendfile"));  // the file shrank
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::size_t{0};
        if (errno != EINTR) return fail(Failure::fromErrno(errno, "sendfile"));
    }
}

}  // namespace folvento::server
