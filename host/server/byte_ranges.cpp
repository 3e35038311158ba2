/*
 * Turns the text of a Range field and the content's length into the stretches to send.
 * parseRangeHeader cuts the list at its commas and hands each trimmed element to readPart, whose
 * three-way result steers the loop: a malformed element discards the whole header, an
 * unsatisfiable one is skipped, a range is appended. No state is kept between calls.
 */
#include "server/byte_ranges.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace folvento::server {
namespace {

// More parts than this is not a reader fetching pieces of a document.
constexpr std::size_t kMaxRanges = 64;

bool isWhitespace(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isWhitespace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isWhitespace(text.back())) text.remove_suffix(1);
    return text;
}

// Digits only; values past the 64-bit range saturate, which keeps their meaning
// (a first position beyond any content, a last position or suffix past the end).
std::optional<std::uint64_t> readPosition(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Testing the room left before multiplying keeps the product from wrapping. Once at kMax
        // the value stays there, but a later non-digit still rejects the text.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

struct Malformed {};
struct Unsatisfiable {};
using PartResult = std::variant<Malformed, Unsatisfiable, ByteRange>;

// Reads "first-last", "first-" or "-suffix". With size 1000, "200-299" gives {200, 100}, "990-"
// gives {990, 10} and "-300" gives {700, 300}. Size must not be 0, or size - 1 would wrap.
PartResult readPart(std::string_view part, std::uint64_t size) {
    auto dash = part.find('-');
    if (dash == std::string_view::npos) return Malformed{};
    std::string_view firstText = part.substr(0, dash);
    std::string_view lastText = part.substr(dash + 1);
    if (firstText.empty()) {
        auto suffix = readPosition(lastText);
        if (!suffix) return Malformed{};
        if (*suffix == 0) return Unsatisfiable{};
        // A suffix longer than the content means all of it: "-5000" of 1000 bytes becomes {0,
        // 1000}.
        std::uint64_t length = std::min(*suffix, size);
        return ByteRange{size - length, length};
    }
    auto first = readPosition(firstText);
    if (!first) return Malformed{};
    std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
    if (!lastText.empty()) {
        auto parsed = readPosition(lastText);
        // Checked before the size, so "900-100" voids the header even when 900 lies past the end.
        if (!parsed || *parsed < *first) return Malformed{};
        last = *parsed;
    }
    if (*first >= size) return Unsatisfiable{};
    // Since first < size holds here, the clipped last is not below first and the length is at
    // least 1.
    last = std::min(last, size - 1);
    return ByteRange{*first, last - *first + 1};
}

}  // namespace

RangeRequest parseRangeHeader(std::string_view value, std::uint64_t size) {
    // "bytes 0-0/0" cannot be written, so an empty file is always sent whole.
    if (size == 0) return IgnoreRange{};
    auto equals = value.find('=');
    if (equals == std::string_view::npos || !equalsIgnoringCase(trimmed(value.substr(0, equals)), "bytes"))
        return IgnoreRange{};

    std::vector<ByteRange> ranges;
    std::uint64_t total = 0;
    bool anyPart = false;
    std::string_view rest = value.substr(equals + 1);
    for (;;) {
        auto comma = rest.find(',');
        std::string_view part = trimmed(rest.substr(0, comma));
        // The list syntax allows empty elements.
        if (!part.empty()) {
            anyPart = true;
            PartResult result = readPart(part, size);
            if (std::holds_alternative<Malformed>(result)) return IgnoreRange{};
            if (auto* range = std::get_if<ByteRange>(&result)) {
                if (ranges.size() == kMaxRanges) return IgnoreRange{};
                ranges.push_back(*range);
                // Counts bytes sent, not distinct positions: with size 1000, "0-599,400-999" adds
                // up to 1200 and is answered whole.
                total += range->length;
                // Overlapping parts adding up past the whole would multiply the answer.
                if (total > size) return IgnoreRange{};
            }
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // A list of nothing but commas and blanks counts as malformed, not as unsatisfiable.
    if (!anyPart) return IgnoreRange{};
    if (ranges.empty()) return UnsatisfiableRange{};
    return ranges;
}

}  // namespace folvento::server
