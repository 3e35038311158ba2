/*
 * Converts between Unix seconds and the date texts of HTTP headers with its own calendar
 * arithmetic. For reading, parseHttpDate tries three layouts, each with a fresh Scanner over the
 * whole text, and all of them end in toUnixSeconds, which rejects days the month does not have.
 * For writing, formatClamped splits the seconds into a day number and a second of the day and
 * turns the day into a date. formatHttpDate keeps its last two results per thread, so it takes no
 * lock.
 */
#include "server/http_date.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace folvento::server {
namespace {

// Sunday has to stay at index 0: formatClamped computes (days % 7 + 11) % 7, where 4 of the 11
// puts day 0 on Thursday and 7 keeps days before 1970 from going negative. Day 9075 gives 0, a
// Sunday.
constexpr std::array<std::string_view, 7> kDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                        "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Howard Hinnant's civil-calendar conversions, valid far beyond the HTTP-date range.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, which puts the leap day at the very end; January and February
    // therefore belong to the year before.
    year -= month <= 2;
    // An era is 400 years or 146097 days. The shift by 399 makes the division round down for
    // negative years, so yearOfEra stays within 0..399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 0, 31, 61, 92
    // and so on. For 6 November m is 8, giving 245 + 5 = 250.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the day count from 1 March of year 0 to 1 January 1970. 1994-11-06 has era 4 and
    // dayOfEra 144155, so the result is 584388 + 144155 - 719468 = 9075.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // The corrections take out the leap days so that dividing by 365 cannot run into the next
    // year. The era's last day, 146096, becomes 145999 and gives year 399; undivided by them it
    // would give 400.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Inverts the month formula of daysFromCivil: day 250 gives 1252 / 153 = 8, which is November,
    // and 250 - 245 + 1 = 6.
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // January and February return to the calendar year that the March-based count took them from.
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be within 1..12, as it indexes the table; toUnixSeconds tests that first.
unsigned daysInMonth(std::int64_t year, unsigned month) {
    static constexpr std::array<unsigned, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// A strict left-to-right reader over the fixed layouts of the three forms.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // Consumes the text only on a match, which lets nameIndex and paddedDay try one alternative
    // after another from the same place.
    bool literal(std::string_view expected) {
        if (!text_.starts_with(expected)) return false;
        text_.remove_prefix(expected.size());
        return true;
    }

    // Gives the zero-based place in the table, so callers add 1 for a month. The comparison is
    // case-sensitive.
    template <std::size_t N>
    std::optional<unsigned> nameIndex(const std::array<std::string_view, N>& names) {
        for (std::size_t i = 0; i < N; ++i)
            if (literal(names[i])) return static_cast<unsigned>(i);
        return std::nullopt;
    }

    // Takes exactly this many digits and moves on only if all are digits. The callers ask for at
    // most four, far from overflowing.
    std::optional<unsigned> digits(std::size_t count) {
        if (text_.size() < count) return std::nullopt;
        unsigned value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            char c = text_[i];
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        text_.remove_prefix(count);
        return value;
    }

    // asctime's day of month: two digits, or a space and one digit.
    std::optional<unsigned> paddedDay() {
        // The caller has already consumed the separating space, so in "Nov  6" this is the second
        // one.
        if (literal(" ")) return digits(1);
        return digits(2);
    }

    bool atEnd() const { return text_.empty(); }

private:
    std::string_view text_;
};

struct TimeOfDay {
    unsigned hour, minute, second;
};

// Takes the scanner by reference, so the caller continues right behind the seconds.
std::optional<TimeOfDay> readTime(Scanner& in) {
    auto hour = in.digits(2);
    if (!hour || !in.literal(":")) return std::nullopt;
    auto minute = in.digits(2);
    if (!minute || !in.literal(":")) return std::nullopt;
    auto second = in.digits(2);
    if (!second) return std::nullopt;
    // 60 admits a leap second; it is read as the next second's start.
    if (*hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
    return TimeOfDay{*hour, *minute, *second};
}

std::optional<std::int64_t> toUnixSeconds(std::int64_t year, unsigned month, unsigned day, TimeOfDay time) {
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    // For 1994-11-06 08:49:37 this is 9075 * 86400 + 31777 = 784111777.
    return daysFromCivil(year, month, day) * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<std::int64_t> parseFixdate(std::string_view text) {
    Scanner in(text);
    // The weekday must be one of the names, but the result comes from day, month and year alone.
    if (!in.nameIndex(kDayNames) || !in.literal(", ")) return std::nullopt;
    auto day = in.digits(2);
    if (!day || !in.literal(" ")) return std::nullopt;
    auto month = in.nameIndex(kMonthNames);
    if (!month || !in.literal(" ")) return std::nullopt;
    auto year = in.digits(4);
    if (!year || !in.literal(" ")) return std::nullopt;
    auto time = readTime(in);
    if (!time || !in.literal(" GMT") || !in.atEnd()) return std::nullopt;
    return toUnixSeconds(*year, *month + 1, *day, *time);
}

// "Sunday, 06-Nov-94 08:49:37 GMT"
std::optional<std::int64_t> parseRfc850(std::string_view text) {
    Scanner in(text);
    if (!in.nameIndex(kLongDayNames) || !in.literal(", ")) return std::nullopt;
    auto day = in.digits(2);
    if (!day || !in.literal("-")) return std::nullopt;
    auto month = in.nameIndex(kMonthNames);
    if (!month || !in.literal("-")) return std::nullopt;
    auto shortYear = in.digits(2);
    if (!shortYear || !in.literal(" ")) return std::nullopt;
    auto time = readTime(in);
    if (!time || !in.literal(" GMT") || !in.atEnd()) return std::nullopt;
    // Two-digit years from 70 on belong to the 1900s, as in the rest of HTTP practice.
    std::int64_t year = *shortYear >= 70 ? 1900 + *shortYear : 2000 + *shortYear;
    return toUnixSeconds(year, *month + 1, *day, *time);
}

// "Sun Nov  6 08:49:37 1994"
std::optional<std::int64_t> parseAsctime(std::string_view text) {
    Scanner in(text);
    if (!in.nameIndex(kDayNames) || !in.literal(" ")) return std::nullopt;
    auto month = in.nameIndex(kMonthNames);
    if (!month || !in.literal(" ")) return std::nullopt;
    auto day = in.paddedDay();
    if (!day || !in.literal(" ")) return std::nullopt;
    auto time = readTime(in);
    if (!time || !in.literal(" ")) return std::nullopt;
    auto year = in.digits(4);
    if (!year || !in.atEnd()) return std::nullopt;
    return toUnixSeconds(*year, *month + 1, *day, *time);
}

}  // namespace

namespace {

std::string formatClamped(std::int64_t unixSeconds) {
    constexpr std::int64_t kFirst = -62135596800;  // 0001-01-01T00:00:00Z
    constexpr std::int64_t kLast = 253402300799;   // 9999-12-31T23:59:59Z
    // The limits keep the year at four digits, so the text has 29 characters and fits the buffer
    // with its terminator.
    unixSeconds = std::clamp(unixSeconds, kFirst, kLast);
    std::int64_t days = unixSeconds / 86400;
    std::int64_t secondOfDay = unixSeconds % 86400;
    // Division rounds toward zero, so -1 first gives day 0 and second -1; the correction makes it
    // day -1, second 86399, the last second of 1969.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        days -= 1;
    }
    const CivilDate date = civilFromDays(days);
    // 1970-01-01 was a Thursday.
    const auto weekday = static_cast<std::size_t>(((days % 7) + 11) % 7);
    char text[32];
    // Passing data() to %s works because the names view string literals, which end in a null
    // character.
    std::snprintf(text, sizeof text, "%s, %02u %s %04lld %02lld:%02lld:%02lld GMT", kDayNames[weekday].data(),
                  date.day, kMonthNames[date.month - 1].data(), static_cast<long long>(date.year),
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60));
    return text;
}

}  // namespace

std::string formatHttpDate(std::int64_t unixSeconds) {
    // An answer asks for the time of the answer and the file's time, over and
    // over within a second; two remembered texts per thread spare the formatting.
    struct Memo {
        std::int64_t seconds = 0;
        // Empty marks an unused slot; the seconds cannot, since 0 is a valid time.
        std::string text;
    };
    thread_local std::array<Memo, 2> memos;
    thread_local std::size_t nextMemo = 0;
    for (const Memo& memo : memos)
        if (!memo.text.empty() && memo.seconds == unixSeconds) return memo.text;
    Memo& memo = memos[nextMemo];
    // New texts go to the two slots in turn, so the one filled longer ago is overwritten; a hit
    // does not change the turn.
    nextMemo = 1 - nextMemo;
    memo = {unixSeconds, formatClamped(unixSeconds)};
    return memo.text;
}

// The layouts differ right after the weekday (", " behind a short name, a long name, a bare
// space), so no text fits two of them.
std::optional<std::int64_t> parseHttpDate(std::string_view text) {
    if (auto seconds = parseFixdate(text)) return seconds;
    if (auto seconds = parseRfc850(text)) return seconds;
    return parseAsctime(text);
}

}  // namespace folvento::server
