/*
 * Classifies a code point by binary search in a sorted table of ranges, both ends included.
 */
#include "clipboard/letter_digit.h"

#include <algorithm>
#include <iterator>

namespace folvento::clipboard {
namespace {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

// Sorted and disjoint; regenerate with make_letter_digit_ranges.py.
constexpr CodePointRange letterDigitRanges[] = {
#include "clipboard/letter_digit_ranges.inc"
};

}  // namespace

bool isLetterOrDecimalDigit(char32_t codePoint) {
    // Finds the first range that starts after the code point; as ranges are disjoint, only the one
    // before it can contain the code point.
    auto after = std::upper_bound(std::begin(letterDigitRanges), std::end(letterDigitRanges), codePoint,
                                  [](char32_t value, const CodePointRange& range) { return value < range.first; });
    if (after == std::begin(letterDigitRanges)) return false;
    return codePoint <= std::prev(after)->last;
}

}  // namespace folvento::clipboard
