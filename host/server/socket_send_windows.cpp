#include <winsock2.h>

#include <algorithm>
#include <array>
#include <memory>

#include "core/win32_text.h"
#include "server/socket_send.h"

namespace folvento::server {

// Winsock raises no signal for a connection that has gone.
void keepSendsFromSignalling() {}
namespace {

SOCKET socketOf(std::intptr_t socket) { return static_cast<SOCKET>(socket); }

// Winsock has no per-call "don't wait" flag; the socket itself is switched to
// non-blocking (Asio's completion-port reads are not affected by it).
bool makeNonBlocking(SOCKET socket) {
    u_long on = 1;
    return ::ioctlsocket(socket, FIONBIO, &on) == 0;
}

Result<std::size_t> sendBuffers(SOCKET socket, WSABUF* buffers, DWORD count) {
    if (!makeNonBlocking(socket)) return fail(win32::failureFromCode(static_cast<unsigned long>(::WSAGetLastError())));
    DWORD sent = 0;
    if (::WSASend(socket, buffers, count, &sent, 0, nullptr, nullptr) == 0) return std::size_t{sent};
    const int error = ::WSAGetLastError();
    if (error == WSAEWOULDBLOCK) return std::size_t{0};
    return fail(win32::failureFromCode(static_cast<unsigned long>(error)));
}

}  // namespace

Result<std::size_t> sendBytes(std::intptr_t socket, std::span<const std::span<const std::byte>> parts, bool) {
    std::array<WSABUF, kMaxSendParts> buffers{};
    const std::size_t count = std::min(parts.size(), kMaxSendParts);
    for (std::size_t i = 0; i < count; ++i)
        buffers[i] = {static_cast<ULONG>(parts[i].size()), reinterpret_cast<char*>(const_cast<std::byte*>(parts[i].data()))};
    return sendBuffers(socketOf(socket), buffers.data(), static_cast<DWORD>(count));
}

// No page-cache send that fits a non-blocking socket: the stretch is read into
// a buffer of the thread's and offered from there; what the socket does not
// take is read again on the next call.
Result<std::size_t> sendFileStretch(std::intptr_t socket, const ReadOnlyFile& file, std::uint64_t offset, std::size_t length) {
    constexpr std::size_t sliceBytes = 256 * 1024;
    thread_local const auto slice = std::make_unique_for_overwrite<std::byte[]>(sliceBytes);
    const std::size_t wanted = std::min(length, sliceBytes);
    FOLVENTO_ASSIGN_OR_RETURN(const std::size_t got, file.readAt(offset, {slice.get(), wanted}));
    if (got == 0) return fail("El archivo se ha acortado mientras se enviaba.");  // the length was promised
    WSABUF buffer{static_cast<ULONG>(got), reinterpret_cast<char*>(slice.get())};
    return sendBuffers(socketOf(socket), &buffer, 1);
}

}  // namespace folvento::server
