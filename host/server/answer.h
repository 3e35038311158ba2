#pragma once
// How one request is answered, apart from any socket: the head and body of the
// answer follow from the request head, the server's inputs and the clock alone.
#include <boost/beast/http/message.hpp>

#include <cstdint>

#include "server/answer_body.h"
#include "server/server_config.h"

namespace folvento::server {

using RequestHead = boost::beast::http::request_header<>;
using Answer = boost::beast::http::response<AnswerBody>;

// Puts into the close-request queue for an accepted "cerrar"; otherwise only reads.
Answer answerRequest(const RequestHead& request, const ServerConfig& config, std::int64_t nowUnixSeconds);

// The answer to a request whose head passed the server's limit: 431, after
// which the connection closes.
Answer headTooLargeAnswer(std::int64_t nowUnixSeconds);

}  // namespace folvento::server
