#pragma once
// The body of an answer as a list of pieces: bytes held in memory (the compiled-in
// tree, short texts) or a stretch of a user's file, which is read in bounded
// chunks while it is written so that a 100 MB document never sits in memory.
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/read_only_file.h"

namespace folvento::server {

struct FileStretch {
    std::shared_ptr<const ReadOnlyFile> file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// A span must outlive the answer; the asset tree's bytes live as long as the program.
using BodyPiece = std::variant<std::span<const std::byte>, std::string, FileStretch>;

struct AnswerBody {
    struct value_type {
        std::vector<BodyPiece> pieces;
    };

    static std::uint64_t size(const value_type& body);

    class writer {
    public:
        using const_buffers_type = boost::asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& body) : body_(body) {}

        void init(boost::beast::error_code& ec) { ec = {}; }
        boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec);

    private:
        const value_type& body_;
        std::size_t piece_ = 0;
        std::uint64_t offsetInPiece_ = 0;
        std::unique_ptr<std::byte[]> chunk_;
        std::size_t chunkBytes_ = 0;
    };
};

inline constexpr std::size_t kFileChunkBytes = 128 * 1024;

}  // namespace folvento::server
