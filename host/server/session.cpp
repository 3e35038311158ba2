#include "server/session.h"

#include <boost/beast/http/read.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <variant>

#include "server/socket_send.h"

namespace folvento::server {
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Request bodies are not used; this only lets a stray one be read past.
constexpr std::uint64_t kBodyLimit = 64 * 1024;

std::int64_t nowUnixSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::span<const std::byte> bytesOf(const BodyPiece& piece) {
    if (const auto* bytes = std::get_if<std::span<const std::byte>>(&piece)) return *bytes;
    const auto& text = std::get<std::string>(piece);
    return std::as_bytes(std::span(text));
}

// One sendfile call at most this much, so that other connections get their turn.
constexpr std::uint64_t kFileSendSlice = 1024 * 1024;
// A stretch this short (the 4 KiB ranges a viewer asks for) is read into the
// session's own block and goes out with the head in one call; sending it from
// the page cache costs more in the kernel than the copy saves.
constexpr std::size_t kCopiedStretchBytes = 16 * 1024;

}  // namespace

Session::Session(boost::asio::ip::tcp::socket socket, const ServerConfig& config)
    : stream_(std::move(socket)), config_(config), stallTimer_(stream_.get_executor()) {}

void Session::run() {
    beast::error_code ignored;
    // Head and first chunk go out in one write, but later small answers on a
    // kept-alive connection should not wait for the peer's delayed ACK.
    stream_.socket().set_option(boost::asio::ip::tcp::no_delay(true), ignored);
    // The direct writes call the system themselves and must never block the thread.
    stream_.socket().non_blocking(true, ignored);
    doReadHeader();
}

void Session::stop() {
    stopped_ = true;
    stallTimer_.cancel();
    stream_.close();
}

void Session::doReadHeader() {
    if (stopped_) return;
    parser_.emplace();
    parser_->body_limit(kBodyLimit);
    // The deadline runs from the moment the connection is ready for this request.
    stream_.expires_after(config_.limits.headerDeadline);
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&Session::onReadHeader, shared_from_this()));
}

void Session::onReadHeader(beast::error_code ec, std::size_t) {
    // A browser shows this answer; a head cut off without one looks like a network fault.
    if (ec == http::error::header_limit && !stopped_) return answerHeadTooLarge();
    // End of stream, the deadline, a malformed request or stop(): the connection ends.
    if (ec || stopped_) return doClose();
    if (parser_->is_done()) return answer();
    stream_.expires_after(config_.limits.bodyDeadline);
    http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&Session::onReadBody, shared_from_this()));
}

void Session::onReadBody(beast::error_code ec, std::size_t) {
    if (ec || stopped_) return doClose();
    answer();
}

void Session::answer() {
    const auto& request = parser_->get();
    answer_.emplace(answerRequest(request.base(), config_, nowUnixSeconds()));
    answer_->keep_alive(request.keep_alive());
    parser_.reset();
    startDirectWrite();
}

void Session::answerHeadTooLarge() {
    parser_.reset();
    answer_.emplace(headTooLargeAnswer(nowUnixSeconds()));
    closeAfterWrite_ = true;
    startDirectWrite();
}

void Session::finishAnswer() {
    if (closeAfterWrite_) return doDrainAndClose();
    const bool last = answer_->need_eof();
    answer_.reset();
    if (last) return doClose();
    doReadHeader();
}

// The rest of an unread request is taken and dropped before the close: closing
// with bytes still unread would reset the connection, and the peer could lose
// the answer it has not read yet.
void Session::doDrainAndClose() {
    beast::error_code ignored;
    stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    // One deadline for all of it: a peer that keeps sending is cut off then.
    stream_.expires_after(config_.limits.headerDeadline);
    drainSome();
}

void Session::drainSome() {
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(16 * 1024), [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec || self->stopped_) return self->doClose();
        self->drainSome();
    });
}

void Session::startDirectWrite() {
    writeHead();
    segment_ = 0;
    sentInSegment_ = 0;
    copiedSegment_ = 0;  // never a file: segment 0 is the head
    continueDirectWrite();
}

// The head as Beast's serializer writes it (start line, the fields in order,
// an empty line), straight into a string that keeps its room between answers.
void Session::writeHead() {
    const auto& answer = *answer_;
    head_.clear();
    head_ += "HTTP/";
    head_ += static_cast<char>('0' + answer.version() / 10);
    head_ += '.';
    head_ += static_cast<char>('0' + answer.version() % 10);
    head_ += ' ';
    head_ += std::to_string(answer.result_int());
    head_ += ' ';
    head_.append(answer.reason().data(), answer.reason().size());
    head_ += "\r\n";
    for (const auto& field : answer) {
        head_.append(field.name_string().data(), field.name_string().size());
        head_ += ": ";
        head_.append(field.value().data(), field.value().size());
        head_ += "\r\n";
    }
    head_ += "\r\n";
}

std::uint64_t Session::segmentLength(std::size_t segment) const {
    if (segment == 0) return head_.size();
    const BodyPiece& piece = answer_->body().pieces[segment - 1];
    if (const auto* stretch = std::get_if<FileStretch>(&piece)) return stretch->length;
    return bytesOf(piece).size();
}

void Session::continueDirectWrite() {
    if (stopped_) return;
    const auto socket = static_cast<std::intptr_t>(stream_.socket().native_handle());
    const auto& pieces = answer_->body().pieces;
    const std::size_t segments = pieces.size() + 1;  // the head, then the body
    auto stretchOf = [&](std::size_t segment) {
        return segment == 0 ? nullptr : std::get_if<FileStretch>(&pieces[segment - 1]);
    };
    auto isSentFromFile = [&](std::size_t segment) {
        const auto* stretch = stretchOf(segment);
        return stretch != nullptr && stretch->length > kCopiedStretchBytes;
    };
    for (;;) {
        while (segment_ < segments && sentInSegment_ >= segmentLength(segment_)) {
            ++segment_;
            sentInSegment_ = 0;
        }
        if (segment_ == segments) return finishAnswer();

        Result<std::size_t> sent = std::size_t{0};
        if (isSentFromFile(segment_)) {
            const auto& stretch = *stretchOf(segment_);
            const auto slice = static_cast<std::size_t>(std::min(kFileSendSlice, stretch.length - sentInSegment_));
            sent = sendFileStretch(socket, *stretch.file, stretch.offset + sentInSegment_, slice);
        } else {
            // The head and the bytes that follow it in memory go out in one call,
            // with at most one short stretch of a file copied in.
            std::array<std::span<const std::byte>, kMaxSendParts> parts;
            std::size_t count = 0;
            std::size_t next = segment_;
            bool copied = false;
            for (; next < segments && count < kMaxSendParts && !isSentFromFile(next); ++next) {
                std::span<const std::byte> bytes;
                if (const auto* stretch = stretchOf(next)) {
                    if (copied) break;
                    copied = true;
                    if (!copyStretch(next, *stretch)) return doClose();
                    bytes = std::span<const std::byte>(copied_.get(), stretch->length);
                } else {
                    bytes = next == 0 ? std::as_bytes(std::span(head_)) : bytesOf(pieces[next - 1]);
                }
                if (next == segment_) bytes = bytes.subspan(sentInSegment_);
                if (!bytes.empty()) parts[count++] = bytes;
            }
            sent = sendBytes(socket, std::span(parts).first(count), next < segments);
        }
        // A reader that went away, or a file that shrank: the connection ends.
        if (!sent) return doClose();
        if (*sent == 0) return waitUntilWritable();
        // Spread what was taken over the segments it covered.
        for (std::uint64_t left = *sent; left > 0;) {
            const std::uint64_t taken = std::min(left, segmentLength(segment_) - sentInSegment_);
            sentInSegment_ += taken;
            left -= taken;
            if (left > 0) {
                ++segment_;
                sentInSegment_ = 0;
            }
        }
    }
}

bool Session::copyStretch(std::size_t segment, const FileStretch& stretch) {
    // Already read while an earlier call sent part of it.
    if (copiedSegment_ == segment) return true;
    if (!copied_) copied_ = std::make_unique_for_overwrite<std::byte[]>(kCopiedStretchBytes);
    std::size_t have = 0;
    while (have < stretch.length) {
        auto got = stretch.file->readAt(stretch.offset + have, {copied_.get() + have, stretch.length - have});
        // The length was promised in the head: a file that shrank ends the connection.
        if (!got || *got == 0) return false;
        have += *got;
    }
    copiedSegment_ = segment;
    return true;
}

void Session::waitUntilWritable() {
    // The same stall limit as the other writes: a reader that takes nothing loses the connection.
    stallTimer_.expires_after(config_.limits.writeStallLimit);
    stallTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec) self->stream_.socket().cancel();
    });
    stream_.socket().async_wait(boost::asio::ip::tcp::socket::wait_write,
                                [self = shared_from_this()](beast::error_code ec) {
                                    self->stallTimer_.cancel();
                                    if (ec || self->stopped_) return self->doClose();
                                    self->continueDirectWrite();
                                });
}

void Session::doClose() {
    beast::error_code ignored;
    stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    stream_.close();
}

}  // namespace folvento::server
