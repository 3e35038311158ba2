#include "server/session.h"

#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <chrono>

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

}  // namespace

Session::Session(boost::asio::ip::tcp::socket socket, const ServerConfig& config)
    : stream_(std::move(socket)), config_(config) {}

void Session::run() {
    beast::error_code ignored;
    // Head and first chunk go out in one write, but later small answers on a
    // kept-alive connection should not wait for the peer's delayed ACK.
    stream_.socket().set_option(boost::asio::ip::tcp::no_delay(true), ignored);
    doReadHeader();
}

void Session::stop() {
    stopped_ = true;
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
    serializer_.emplace(*answer_);
    doWrite();
}

void Session::answerHeadTooLarge() {
    parser_.reset();
    answer_.emplace(headTooLargeAnswer(nowUnixSeconds()));
    serializer_.emplace(*answer_);
    closeAfterWrite_ = true;
    doWrite();
}

void Session::doWrite() {
    // A deadline per piece written: slow readers are fine, stalled ones are not.
    stream_.expires_after(config_.limits.writeStallLimit);
    http::async_write_some(stream_, *serializer_, beast::bind_front_handler(&Session::onWrite, shared_from_this()));
}

void Session::onWrite(beast::error_code ec, std::size_t) {
    // A reader that went away is not an error of ours.
    if (ec || stopped_) return doClose();
    if (!serializer_->is_done()) return doWrite();
    if (closeAfterWrite_) return doDrainAndClose();
    const bool last = answer_->need_eof();
    serializer_.reset();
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

void Session::doClose() {
    beast::error_code ignored;
    stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    stream_.close();
}

}  // namespace folvento::server
