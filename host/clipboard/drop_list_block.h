#pragma once
// The standard one-file drop list (the Windows CF_HDROP format): a DROPFILES
// header followed by the path in UTF-16LE, its terminating zero and one more
// zero that ends the list. Plain data, so that it is built and tested on
// every platform; the Windows clipboard backend copies it into a movable,
// zero-initialised global memory block.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace folvento::clipboard {

inline constexpr std::uint32_t dropListClipboardFormat = 15;     // CF_HDROP
inline constexpr std::uint32_t dropListAllocationFlags = 0x42;  // GMEM_MOVEABLE | GMEM_ZEROINIT

// `utf16Path` holds the full path without a terminating zero (n code units);
// the block is 2 × (n + 1) + 22 bytes.
std::vector<std::byte> dropListBlock(std::u16string_view utf16Path);

}  // namespace folvento::clipboard
