#pragma once
// The program's icon as PNG images of several sizes, compiled into the
// executable, so that a copy run from any folder shows it on its window.
#include <cstddef>
#include <span>

namespace folvento::platform {

std::span<const std::span<const std::byte>> windowIconImages();

}  // namespace folvento::platform
