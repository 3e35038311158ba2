#pragma once
// Non-blocking sends on a connected socket (a POSIX descriptor or a Winsock SOCKET): bytes from memory, or a stretch of
// an open file straight from the page cache (no copy through the program).
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/failure.h"
#include "core/read_only_file.h"

namespace folvento::server {

inline constexpr std::size_t kMaxSendParts = 16;

// Called once on the thread that sends, before its first send. A file stretch
// sent to a peer that has gone must fail as a value: on Linux that send has no
// flag against the broken-connection signal, which would end the program.
void keepSendsFromSignalling();

// Bytes taken by the socket; 0 when it is full for now (wait until writable).
// `more` tells the system that further bytes of the same answer follow at once.
// The parts go out in one call, in order (at most kMaxSendParts of them).
Result<std::size_t> sendBytes(std::intptr_t socket, std::span<const std::span<const std::byte>> parts, bool more);
// A file that ends before `offset + length` is a failure: the length was promised.
Result<std::size_t> sendFileStretch(std::intptr_t socket, const ReadOnlyFile& file, std::uint64_t offset, std::size_t length);

}  // namespace folvento::server
