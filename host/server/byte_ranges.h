#pragma once
// The "Range" header of a request for content of known length (RFC 9110 section 14).
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace folvento::server {

struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t length = 0;  // never 0
    bool operator==(const ByteRange&) const = default;
};

// The header is to be answered with the whole content: it was malformed,
// named another unit, or asked for more than a ranged answer is worth.
struct IgnoreRange {};
// No range overlaps the content.
struct UnsatisfiableRange {};

using RangeRequest = std::variant<IgnoreRange, UnsatisfiableRange, std::vector<ByteRange>>;

// Ranges in the order asked, limited to the content, the unsatisfiable ones left out.
RangeRequest parseRangeHeader(std::string_view value, std::uint64_t size);

}  // namespace folvento::server
