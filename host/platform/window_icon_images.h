#pragma once
// The program's icon as PNG images of several sizes, compiled into the
// executable, so that a copy run from any folder shows it on its window
// (and in the Open-with lists, through the per-user registration).
#include <cstddef>
#include <span>

namespace folvento::platform {

struct WindowIconImage {
    int size;  // width and height in pixels
    std::span<const std::byte> png;
};

std::span<const WindowIconImage> windowIconImages();

}  // namespace folvento::platform
