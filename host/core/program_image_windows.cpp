#include "core/program_image.h"

namespace folvento {

// Not matched on Windows yet: compiled-in bytes are written from memory there.
std::shared_ptr<const ProgramImage> ProgramImage::open() { return nullptr; }

std::optional<std::uint64_t> ProgramImage::offsetOf(std::span<const std::byte>) const { return std::nullopt; }

}  // namespace folvento
