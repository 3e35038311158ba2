#include "clipboard/drop_list_block.h"

namespace folvento::clipboard {
namespace {

constexpr std::uint32_t headerSize = 20;

void appendLittleEndian32(std::vector<std::byte>& block, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) block.push_back(static_cast<std::byte>(value >> shift));
}

void appendLittleEndian16(std::vector<std::byte>& block, char16_t value) {
    block.push_back(static_cast<std::byte>(value & 0xFF));
    block.push_back(static_cast<std::byte>(value >> 8));
}

}  // namespace

std::vector<std::byte> dropListBlock(std::u16string_view utf16Path) {
    std::vector<std::byte> block;
    block.reserve(2 * (utf16Path.size() + 1) + 22);
    appendLittleEndian32(block, headerSize);  // offset of the file list
    appendLittleEndian32(block, 0);           // drop point x
    appendLittleEndian32(block, 0);           // drop point y
    appendLittleEndian32(block, 0);           // not in the non-client area
    appendLittleEndian32(block, 1);           // the list is UTF-16
    for (char16_t unit : utf16Path) appendLittleEndian16(block, unit);
    appendLittleEndian16(block, 0);  // end of the path
    appendLittleEndian16(block, 0);  // end of the list
    return block;
}

}  // namespace folvento::clipboard
