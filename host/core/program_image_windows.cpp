#include "core/program_image.h"

namespace folvento {

// Sockets here are sent to from a buffer (see socket_send_windows.cpp), so
// compiled-in bytes go straight from memory.
const bool ProgramImage::sendsFromFile = false;

std::shared_ptr<const ProgramImage> ProgramImage::open() { return nullptr; }

std::optional<std::uint64_t> ProgramImage::offsetOf(std::span<const std::byte>) const { return std::nullopt; }

}  // namespace folvento
