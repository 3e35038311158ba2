/*
 * Decodes Base64 text in groups of four characters, looking up each character's six-bit value in a
 * table built at compile time. A full group gives three bytes, and a padded last group gives one
 * or two. Any fault goes through one helper that empties the output and names the position, so a
 * caller never sees half a result.
 */
#include "clipboard/base64.h"

#include <array>
#include <cstdint>
#include <string>

namespace folvento::clipboard {
namespace {

constexpr std::uint8_t notInAlphabet = 0xFF;

// Values run from 0 to 63, so 0xFF cannot clash with one. "=" also maps to 0xFF, which is how the
// decoder notices padding.
constexpr std::array<std::uint8_t, 256> makeSextetTable() {
    std::array<std::uint8_t, 256> table{};
    table.fill(notInAlphabet);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t index = 0; index < alphabet.size(); ++index)
        table[static_cast<unsigned char>(alphabet[index])] = static_cast<std::uint8_t>(index);
    return table;
}

constexpr std::array<std::uint8_t, 256> sextetOf = makeSextetTable();

std::unexpected<Failure> badCharacterAt(std::size_t zeroBasedIndex, std::vector<std::byte>& bytes) {
    bytes.clear();
    return fail("Texto Base64 no válido en el carácter " + std::to_string(zeroBasedIndex + 1) + ".");
}

}  // namespace

Status decodeBase64(std::string_view text, std::vector<std::byte>& bytes) {
    // Room for the longest possible result, cut to the real length at the end: "TQ==" reserves 3
    // bytes and keeps 1.
    bytes.resize((text.size() + 3) / 4 * 3);
    std::size_t length = 0;
    for (std::size_t group = 0; group < text.size(); group += 4) {
        std::uint32_t sextets[4] = {};
        std::size_t dataCharacters = 0;
        for (; dataCharacters < 4; ++dataCharacters) {
            const std::size_t at = group + dataCharacters;
            if (at >= text.size()) return badCharacterAt(at, bytes);
            const std::uint8_t value = sextetOf[static_cast<unsigned char>(text[at])];
            if (value == notInAlphabet) break;
            sextets[dataCharacters] = value;
        }
        if (dataCharacters < 4) {
            // Only "xx==" and "xxx=" may end the text.
            const std::size_t firstPad = group + dataCharacters;
            // One character carries six bits, too few for a byte, so a group needs at least two
            // before its padding.
            if (dataCharacters < 2 || text[firstPad] != '=') return badCharacterAt(firstPad, bytes);
            if (dataCharacters == 2 && (firstPad + 1 >= text.size() || text[firstPad + 1] != '='))
                return badCharacterAt(firstPad + 1, bytes);
            const std::size_t afterGroup = group + 4;
            if (afterGroup < text.size()) return badCharacterAt(afterGroup, bytes);
            // The bits below the last decoded byte must be zero, so that each
            // text has exactly one reading.
            const std::uint32_t lastSextet = sextets[dataCharacters - 1];
            // Two characters hold 12 bits for 8 used, leaving 4; three hold 18 for 16, leaving 2.
            // "TQ==" passes because Q is 16, but "TR==" fails at character 2 because R is 17.
            const std::uint32_t unusedBits = dataCharacters == 2 ? (lastSextet & 0x0F) : (lastSextet & 0x03);
            if (unusedBits != 0) return badCharacterAt(group + dataCharacters - 1, bytes);
        }
        // Places not filled by data are still zero here, so a short group can be shifted like a
        // full one.
        const std::uint32_t block = sextets[0] << 18 | sextets[1] << 12 | sextets[2] << 6 | sextets[3];
        bytes[length++] = static_cast<std::byte>(block >> 16);
        if (dataCharacters >= 3) bytes[length++] = static_cast<std::byte>(block >> 8);
        if (dataCharacters == 4) bytes[length++] = static_cast<std::byte>(block);
    }
    bytes.resize(length);
    return {};
}

}  // namespace folvento::clipboard
