/*
 * Builds request text and turns the bytes a TestConnection has received into answers. Both receive
 * methods draw on pending_, which fill() extends from the socket, and take from its front only
 * what they use. What is left over therefore belongs to the next call, so several answers on one
 * connection can be read in turn.
 */
#include "test_http_client.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>

namespace folvento::server::testing {
namespace http = boost::beast::http;

std::string requestText(std::string_view method, std::string_view target, std::string_view host,
                        std::string_view extraHeaderLines) {
    std::string text;
    text.append(method).append(" ").append(target).append(" HTTP/1.1\r\nHost: ").append(host).append("\r\n");
    text.append(extraHeaderLines);
    text.append("\r\n");
    return text;
}

std::optional<Response> TestConnection::receive(bool answerToHead, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    http::response_parser<http::string_body> parser;
    // Lets put() go on into the body instead of stopping after the header.
    parser.eager(true);
    parser.body_limit(std::uint64_t{1} << 32);
    // An answer to HEAD may announce a body length without sending the body; the parser would wait
    // for it.
    parser.skip(answerToHead);
    for (;;) {
        if (!pending_.empty()) {
            boost::beast::error_code ec;
            std::size_t used = parser.put(boost::asio::buffer(pending_), ec);
            pending_.erase(0, used);
            // need_more only means that the message is still incomplete.
            if (ec && ec != http::error::need_more) return std::nullopt;
            if (parser.is_done()) return parser.release();
            // The parser made progress and bytes remain, so it gets them before the socket is
            // waited on.
            if (used > 0 && !pending_.empty()) continue;
        }
        if (!fill(deadline)) return std::nullopt;
    }
}

std::string TestConnection::receiveRaw(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pending_.size() < count && fill(deadline)) {
    }
    std::string taken = pending_.substr(0, count);
    pending_.erase(0, taken.size());
    return taken;
}

}  // namespace folvento::server::testing
