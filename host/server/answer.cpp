/*
 * Turns one request head into a complete answer. Host, decoded path and URL prefix are checked
 * first, and a request that fails there gets a plain 404 without the policy headers. After that
 * the method and the reserved paths are tried in turn, and whatever is left is looked up in the
 * asset tree. The outer function sets version and date beforehand and drops the body for HEAD
 * afterwards, so the helpers in between build answers as if for GET.
 */
#include "server/answer.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "server/beast_text.h"
#include "server/file_answer.h"
#include "server/http_date.h"
#include "server/request_path.h"

namespace folvento::server {
namespace http = boost::beast::http;

namespace {

constexpr std::string_view kPlainText = "text/plain; charset=utf-8";
constexpr std::string_view kNotFoundText = "404 page not found\n";
constexpr std::string_view kHeadTooLargeText = "431 request header fields too large\n";
constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; connect-src 'self' blob:; "
    "worker-src 'self' blob:; img-src 'self' data: blob:; font-src 'self' data: blob:; object-src 'none'; "
    "base-uri 'none'; frame-ancestors 'none'";
constexpr std::string_view kDroppedFilePrefix = "soltado/";
// Below this a tree file goes out with its head in one write from memory; above
// it, sending from the page cache saves copying it for every answer.
constexpr std::size_t kSendFromImageBytes = 64 * 1024;

// Pieces and Content-Length are set together; pieces changed later without this call no longer
// match the length in the head.
void setBody(Answer& answer, std::vector<BodyPiece> pieces) {
    answer.body().pieces = std::move(pieces);
    answer.content_length(AnswerBody::size(answer.body()));
}

// Replaces status, type and body but leaves other fields alone, so a 404 decided after the
// security headers were set still carries them.
void becomeNotFound(Answer& answer) {
    answer.result(http::status::not_found);
    answer.set(http::field::content_type, toBeast(kPlainText));
    answer.set(toBeast(kContentTypeOptionsField), "nosniff");
    setBody(answer, {std::string(kNotFoundText)});
}

void setSecurityHeaders(Answer& answer) {
    answer.set(http::field::cache_control, "no-store");
    answer.set(toBeast(kReferrerPolicyField), "no-referrer");
    answer.set(toBeast(kContentTypeOptionsField), "nosniff");
    answer.set(toBeast(kContentSecurityPolicyField), toBeast(kContentSecurityPolicy));
}

// A missing or repeated Host counts as foreign. The exact comparison also turns away pages that
// reach this port under another host name.
bool hostIsOurs(const RequestHead& request, const ServerConfig& config) {
    return request.count(http::field::host) == 1 && toStd(request[http::field::host]) == config.address;
}

bool originIsOurs(const RequestHead& request, const ServerConfig& config) {
    auto origin = request.find(http::field::origin);  // the first of several
    if (origin == request.end()) return false;
    std::string_view value = toStd(origin->value());
    return value.starts_with("http://") && value.substr(7) == config.address;
}

// Decimal without sign or leading zeros, so that each drop has exactly one address.
std::optional<std::uint64_t> dropSequence(std::string_view text) {
    // This refuses "0" as well as "012", so the lowest sequence that can be asked for is 1.
    if (text.empty() || text.front() == '0') return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that is no digit, so the end is compared too: "12a" is
    // refused although 12 was read. A number too large for 64 bits comes back as an error.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void answerTreeFile(std::string relativePath, const ServerConfig& config, Answer& answer) {
    // A folder's address stands for its index page: the empty path becomes "index.html" and "a/"
    // becomes "a/index.html".
    if (relativePath.empty() || relativePath.ends_with('/')) relativePath += "index.html";
    std::optional<std::span<const std::byte>> bytes;
    // The path is checked before the lookup sees it. Without a lookup function the bytes stay
    // unset, which ends in the 404 below.
    if (isCleanRelativePath(relativePath) && config.findAsset) bytes = config.findAsset(relativePath);
    auto type = contentTypeFor(extensionOf(relativePath));
    // A file whose extension has no known type is answered as missing rather than sent without a
    // type.
    if (!bytes || !type) {
        becomeNotFound(answer);
        return;
    }
    answer.result(http::status::ok);
    answer.set(http::field::content_type, toBeast(*type));
    // This applies from 65536 bytes on. If the bytes cannot be located in the program's image, the
    // answer falls back to sending them from memory.
    if (bytes->size() >= kSendFromImageBytes && config.programImage) {
        if (auto offset = config.programImage->offsetOf(*bytes))
            return setBody(answer, {FileStretch{config.programImage->file(), *offset, bytes->size()}});
    }
    setBody(answer, {*bytes});
}

void answerChecked(const RequestHead& request, const ServerConfig& config, std::int64_t now, Answer& answer) {
    if (!hostIsOurs(request, config)) return becomeNotFound(answer);
    auto path = decodedTargetPath(toStd(request.target()));
    // The prefix test also guarantees that the substr below starts within the path.
    if (!path || !path->starts_with(config.urlPrefix)) return becomeNotFound(answer);

    setSecurityHeaders(answer);
    std::string relativePath = path->substr(config.urlPrefix.size());
    std::string_view method = toStd(request.method_string());

    // All three conditions must hold. A POST from a foreign origin goes on to the 405 below, and a
    // GET of this path to the tree lookup.
    if (relativePath == "cerrar" && method == "POST" && originIsOurs(request, config)) {
        // A 204 has no body, so no Content-Length is set here.
        answer.result(http::status::no_content);
        // A second request while one is pending is dropped, as the window closes anyway.
        if (config.closeRequests) (void)config.closeRequests->tryPut();
        return;
    }
    if (method != "GET" && method != "HEAD") {
        answer.result(http::status::method_not_allowed);
        // The empty list still sets a Content-Length of 0, which tells the client that no body
        // follows.
        setBody(answer, {});
        return;
    }
    if (relativePath == "estado") {
        answer.result(http::status::ok);
        answer.set(http::field::content_type, toBeast(kPlainText));
        // Without a start file the answer is still 200, with an empty body.
        setBody(answer, config.startFile ? std::vector<BodyPiece>{config.startFile->baseName} : std::vector<BodyPiece>{});
        return;
    }
    if (relativePath == "documento") {
        // A start file that has a name but no open file gives 404 here, while "estado" still
        // reports its name.
        if (!config.startFile || !config.startFile->file) return becomeNotFound(answer);
        return answerServedFile(request, *config.startFile, now, answer);
    }
    if (std::string_view(relativePath).starts_with(kDroppedFilePrefix)) {
        auto sequence = dropSequence(std::string_view(relativePath).substr(kDroppedFilePrefix.size()));
        std::optional<ServedFile> dropped;
        if (sequence && config.droppedFiles) dropped = config.droppedFiles->find(*sequence);
        // A malformed number, an unknown drop and a drop without an open file all end in the same
        // 404.
        if (!dropped || !dropped->file) return becomeNotFound(answer);
        return answerServedFile(request, *dropped, now, answer);
    }
    answerTreeFile(std::move(relativePath), config, answer);
}

}  // namespace

Answer answerRequest(const RequestHead& request, const ServerConfig& config, std::int64_t nowUnixSeconds) {
    Answer answer;
    answer.version(11);
    answer.set(http::field::date, formatHttpDate(nowUnixSeconds));
    answerChecked(request, config, nowUnixSeconds, answer);
    // HEAD keeps the Content-Length that GET would have had.
    if (request.method_string() == "HEAD") answer.body().pieces.clear();
    return answer;
}

Answer headTooLargeAnswer(std::int64_t nowUnixSeconds) {
    Answer answer;
    answer.version(11);
    answer.result(http::status::request_header_fields_too_large);
    answer.set(http::field::date, formatHttpDate(nowUnixSeconds));
    answer.set(http::field::content_type, toBeast(kPlainText));
    answer.set(toBeast(kContentTypeOptionsField), "nosniff");
    setBody(answer, {std::string(kHeadTooLargeText)});
    // What remains of an oversized head cannot be told apart from a next request, so the
    // connection must not be reused.
    answer.keep_alive(false);
    return answer;
}

}  // namespace folvento::server
