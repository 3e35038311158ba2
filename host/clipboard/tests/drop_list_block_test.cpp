#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "clipboard/drop_list_block.h"

namespace folvento::clipboard {
namespace {

std::vector<std::byte> bytes(std::initializer_list<int> values) {
    std::vector<std::byte> result;
    for (int value : values) result.push_back(static_cast<std::byte>(value));
    return result;
}

const std::vector<std::byte> header = bytes({
    0x14, 0, 0, 0,  // the file list starts at byte 20
    0, 0, 0, 0,     // drop point x
    0, 0, 0, 0,     // drop point y
    0, 0, 0, 0,     // non-client flag
    1, 0, 0, 0,     // wide characters
});

TEST(DropListBlock, holdsTheHeaderThePathAndTwoZeros) {
    // "C:\Añ𝐀.pdf": ñ is U+00F1, 𝐀 is U+1D400, the surrogate pair D835 DC00.
    const std::u16string path = u"C:\\A\u00F1\U0001D400.pdf";
    ASSERT_EQ(path.size(), 11u);

    std::vector<std::byte> expected = header;
    const auto pathAndEnd = bytes({
        'C', 0, ':', 0, '\\', 0, 'A', 0, 0xF1, 0x00, 0x35, 0xD8, 0x00, 0xDC,
        '.', 0, 'p', 0, 'd', 0, 'f', 0,
        0, 0,  // end of the path
        0, 0,  // end of the list
    });
    expected.insert(expected.end(), pathAndEnd.begin(), pathAndEnd.end());

    EXPECT_EQ(dropListBlock(path), expected);
    EXPECT_EQ(dropListBlock(path).size(), 2 * (path.size() + 1) + 22);
}

TEST(DropListBlock, ofALongPathHasTheStatedSize) {
    const std::u16string path =
        u"C:\\Users\\José María\\AppData\\Local\\FolventoPDF\\compartir\\copia-123\\Folvento - Año 2024.pdf";
    const std::vector<std::byte> block = dropListBlock(path);
    ASSERT_EQ(block.size(), 2 * (path.size() + 1) + 22);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), block.begin()));
    for (std::size_t index = 0; index < path.size(); ++index) {
        const auto low = std::to_integer<std::uint16_t>(block[20 + 2 * index]);
        const auto high = std::to_integer<std::uint16_t>(block[21 + 2 * index]);
        ASSERT_EQ(static_cast<char16_t>(low | high << 8), path[index]) << "code unit " << index;
    }
    EXPECT_EQ(std::vector<std::byte>(block.end() - 4, block.end()), bytes({0, 0, 0, 0}));
}

}  // namespace
}  // namespace folvento::clipboard
