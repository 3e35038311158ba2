#pragma once
// One connection of the asset server: reads requests one after another on a
// kept-alive connection and writes each answer, within the connection limits.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <memory>
#include <optional>
#include <string>

#include "server/answer.h"
#include "server/server_config.h"

namespace folvento::server {

class Session : public std::enable_shared_from_this<Session> {
public:
    // `config` outlives every session: the server joins its thread before it goes.
    Session(boost::asio::ip::tcp::socket socket, const ServerConfig& config);

    void run();
    // Cuts the connection, also in the middle of a request or an answer.
    void stop();

private:
    void doReadHeader();
    void onReadHeader(boost::beast::error_code ec, std::size_t bytes);
    void onReadBody(boost::beast::error_code ec, std::size_t bytes);
    void answer();
    void answerHeadTooLarge();
    void doDrainAndClose();
    void drainSome();
    // The head is written into a string; the head and body then go out in as
    // few calls as can be: bytes in memory gathered, files from the page cache.
    void startDirectWrite();
    void writeHead();
    std::uint64_t segmentLength(std::size_t segment) const;
    // Reads a short file stretch into copied_; false when the file ended early.
    bool copyStretch(std::size_t segment, const FileStretch& stretch);
    void continueDirectWrite();
    void waitUntilWritable();
    void finishAnswer();
    void doClose();

    boost::beast::tcp_stream stream_;
    const ServerConfig& config_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    std::optional<Answer> answer_;
    std::string head_;
    std::size_t segment_ = 0;  // 0: the head; then the body's pieces
    std::uint64_t sentInSegment_ = 0;
    std::unique_ptr<std::byte[]> copied_;  // one short file stretch, read once per answer
    std::size_t copiedSegment_ = 0;
    boost::asio::steady_timer stallTimer_;
    bool stopped_ = false;
    bool closeAfterWrite_ = false;
};

}  // namespace folvento::server
