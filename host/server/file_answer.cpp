/*
 * Fills in the answer to a request for one file: status, file-specific headers and a body made of
 * texts and stretches of the file. answerServedFile first sets the headers shared by all outcomes,
 * then checks the preconditions, then If-Range, then the Range field, and each stage can settle
 * the answer before the next is looked at. Validators are dates only, in whole seconds, so entity
 * tags sent by a client match nothing but "*".
 */
#include "server/file_answer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "server/beast_text.h"
#include "server/byte_ranges.h"
#include "server/http_date.h"
#include "server/run_token.h"

namespace folvento::server {
namespace http = boost::beast::http;

namespace {

constexpr std::string_view kDocumentType = "application/pdf";

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The field's value when it occurs exactly once; a repeated date field is ignored.
std::optional<std::string_view> singleField(const RequestHead& request, http::field name) {
    if (request.count(name) != 1) return std::nullopt;
    return trimmed(toStd(request[name]));
}

// Nothing for an absent, repeated or unreadable date. evaluatePreconditions then acts as if the
// field were absent, while ifRangeHolds, which has already seen that it is present, takes it as a
// failed condition.
std::optional<std::int64_t> singleDate(const RequestHead& request, http::field name) {
    auto value = singleField(request, name);
    if (!value) return std::nullopt;
    return parseHttpDate(*value);
}

// With no entity tag, only "*" (the file exists) can match.
bool anyIsStar(const RequestHead& request, http::field name) {
    // The field may occur on several lines, so each is looked at, and its whole value has to be
    // the star.
    for (auto [it, end] = request.equal_range(name); it != end; ++it)
        if (trimmed(toStd(it->value())) == "*") return true;
    return false;
}

enum class Precondition { proceed, notModified, failed };

// RFC 9110 section 13.2.2, steps 1 to 4.
Precondition evaluatePreconditions(const RequestHead& request, std::int64_t lastModified) {
    // If-Match displaces If-Unmodified-Since: when both are sent, the date is not read.
    const bool hasIfMatch = request.count(http::field::if_match) > 0;
    if (hasIfMatch) {
        if (!anyIsStar(request, http::field::if_match)) return Precondition::failed;
    } else if (auto since = singleDate(request, http::field::if_unmodified_since)) {
        // Equal times pass: for a file modified at 1000, a date of 999 fails and 1000 goes on.
        if (lastModified > *since) return Precondition::failed;
    }
    // An If-None-Match with entity tags alone cannot match, so the request proceeds even when an
    // If-Modified-Since beside it would have led to 304.
    if (request.count(http::field::if_none_match) > 0) {
        if (anyIsStar(request, http::field::if_none_match)) return Precondition::notModified;
    } else if (auto since = singleDate(request, http::field::if_modified_since)) {
        if (lastModified <= *since) return Precondition::notModified;
    }
    return Precondition::proceed;
}

// If-Range holds an entity tag (never ours) or a date that must equal a strong
// Last-Modified: one at least a second older than the answer.
bool ifRangeHolds(const RequestHead& request, std::int64_t lastModified, std::int64_t now) {
    if (request.count(http::field::if_range) == 0) return true;
    auto date = singleDate(request, http::field::if_range);
    // The caller caps lastModified at now, so the last test only turns away equality: a file
    // changed in the current second could change again under the same date. Modified at 1000, it
    // holds from 1001 on.
    return date && *date == lastModified && lastModified < now;
}

// The last position is inclusive: {200, 100} of 1000 bytes gives "bytes 200-299/1000". A length of
// 0 would put the last position before the first.
std::string contentRange(const ByteRange& range, std::uint64_t size) {
    return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.first + range.length - 1) + "/" +
           std::to_string(size);
}

// The generator is seeded once per thread and needs no lock. Each draw keeps its low eight bits,
// and the 16 bytes become 32 hex digits, which a boundary parameter may hold without quotes.
std::string drawBoundary() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::array<std::byte, 16> bytes{};
    for (auto& byte : bytes) byte = static_cast<std::byte>(generator());
    return formatHex(bytes);
}

// The length is measured after the pieces are in place; changing them later would leave
// Content-Length stale.
void setBody(Answer& answer, std::vector<BodyPiece> pieces) {
    answer.body().pieces = std::move(pieces);
    answer.content_length(AnswerBody::size(answer.body()));
}

// Also reached by HEAD, where the body still has to be set so that Content-Length tells the size
// of the whole file.
void answerWhole(const ServedFile& file, Answer& answer) {
    answer.result(http::status::ok);
    answer.set(http::field::content_type, toBeast(kDocumentType));
    setBody(answer, {FileStretch{file.file, 0, file.size}});
}

void answerRanges(const ServedFile& file, const std::vector<ByteRange>& ranges, Answer& answer) {
    answer.result(http::status::partial_content);
    // A single range is sent plain, with Content-Range in the answer's own header. With several,
    // each part carries its own Content-Range instead. The list must not be empty;
    // parseRangeHeader reports that case as UnsatisfiableRange.
    if (ranges.size() == 1) {
        answer.set(http::field::content_type, toBeast(kDocumentType));
        answer.set(http::field::content_range, contentRange(ranges.front(), file.size));
        setBody(answer, {FileStretch{file.file, ranges.front().first, ranges.front().length}});
        return;
    }
    const std::string boundary = drawBoundary();
    answer.set(http::field::content_type, "multipart/byteranges; boundary=" + boundary);
    std::vector<BodyPiece> pieces;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // The line break before a delimiter belongs to the delimiter, not to the part before it,
        // so the first one goes without. Two ranges make five pieces: head, stretch, head,
        // stretch, closing delimiter.
        std::string partHead = i == 0 ? "--" : "\r\n--";
        partHead += boundary;
        partHead += "\r\nContent-Type: ";
        partHead += kDocumentType;
        partHead += "\r\nContent-Range: " + contentRange(ranges[i], file.size) + "\r\n\r\n";
        pieces.emplace_back(std::move(partHead));
        pieces.emplace_back(FileStretch{file.file, ranges[i].first, ranges[i].length});
    }
    pieces.emplace_back("\r\n--" + boundary + "--\r\n");
    setBody(answer, std::move(pieces));
}

}  // namespace

void answerServedFile(const RequestHead& request, const ServedFile& file, std::int64_t nowUnixSeconds,
                      Answer& answer) {
    // A modification time in the future is replaced by the time of the answer.
    const std::int64_t lastModified = std::min(file.modifiedUnixSeconds, nowUnixSeconds);
    answer.set(http::field::last_modified, formatHttpDate(lastModified));
    answer.set(http::field::accept_ranges, "bytes");

    switch (evaluatePreconditions(request, lastModified)) {
    case Precondition::failed:
        answer.result(http::status::precondition_failed);
        setBody(answer, {});
        return;
    case Precondition::notModified:
        // No setBody here: a 304 has no content, and a Content-Length of 0 would misstate the
        // file, because in a 304 that field speaks for the 200 answer.
        answer.result(http::status::not_modified);
        return;
    case Precondition::proceed:
        break;
    }

    // Range is defined for GET only; HEAD describes the whole file.
    auto range = singleField(request, http::field::range);
    // A repeated Range field counts as none. A failed If-Range leads to the whole file with 200
    // rather than to an error, so the client can replace its outdated copy.
    if (request.method_string() != "GET" || !range || !ifRangeHolds(request, lastModified, nowUnixSeconds)) {
        answerWhole(file, answer);
        return;
    }
    RangeRequest ranges = parseRangeHeader(*range, file.size);
    if (std::holds_alternative<UnsatisfiableRange>(ranges)) {
        answer.result(http::status::range_not_satisfiable);
        // Tells the client the real size, so that it can ask again within it.
        answer.set(http::field::content_range, "bytes */" + std::to_string(file.size));
        setBody(answer, {});
    } else if (const auto* parts = std::get_if<std::vector<ByteRange>>(&ranges)) {
        answerRanges(file, *parts, answer);
    } else {
        answerWhole(file, answer);
    }
}

}  // namespace folvento::server
