#include "server/answer_body.h"

#include <algorithm>
#include <boost/system/error_code.hpp>

namespace folvento::server {
namespace {

std::uint64_t lengthOf(const BodyPiece& piece) {
    struct Length {
        std::uint64_t operator()(std::span<const std::byte> bytes) const { return bytes.size(); }
        std::uint64_t operator()(const std::string& text) const { return text.size(); }
        std::uint64_t operator()(const FileStretch& stretch) const { return stretch.length; }
    };
    return std::visit(Length{}, piece);
}

}  // namespace

std::uint64_t AnswerBody::size(const value_type& body) {
    std::uint64_t total = 0;
    for (const auto& piece : body.pieces) total += lengthOf(piece);
    return total;
}

boost::optional<std::pair<AnswerBody::writer::const_buffers_type, bool>> AnswerBody::writer::get(
    boost::beast::error_code& ec) {
    ec = {};
    // Skip finished and empty pieces, so that no empty buffer is ever handed out.
    while (piece_ < body_.pieces.size() && offsetInPiece_ >= lengthOf(body_.pieces[piece_])) {
        ++piece_;
        offsetInPiece_ = 0;
    }
    if (piece_ == body_.pieces.size()) return boost::none;

    const BodyPiece& piece = body_.pieces[piece_];
    const bool lastPiece = piece_ + 1 == body_.pieces.size();
    const_buffers_type buffer;
    if (const auto* bytes = std::get_if<std::span<const std::byte>>(&piece)) {
        buffer = {bytes->data(), bytes->size()};
        offsetInPiece_ = bytes->size();
    } else if (const auto* text = std::get_if<std::string>(&piece)) {
        buffer = {text->data(), text->size()};
        offsetInPiece_ = text->size();
    } else {
        const auto& stretch = std::get<FileStretch>(piece);
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(kFileChunkBytes, stretch.length - offsetInPiece_));
        // Sized to what is asked (a 4 KiB range needs no 128 KiB block) and not
        // zero-filled: every byte handed out was just read into it.
        if (chunkBytes_ < wanted) {
            chunk_ = std::make_unique_for_overwrite<std::byte[]>(wanted);
            chunkBytes_ = wanted;
        }
        auto got = stretch.file->readAt(stretch.offset + offsetInPiece_, {chunk_.get(), wanted});
        // The length was promised in the head; a file that shrank since it was
        // opened cannot keep that promise, so the connection has to end.
        if (!got || *got == 0) {
            ec = boost::system::errc::make_error_code(boost::system::errc::io_error);
            return boost::none;
        }
        buffer = {chunk_.get(), *got};
        offsetInPiece_ += *got;
    }
    const bool more = !lastPiece || offsetInPiece_ < lengthOf(piece);
    return std::pair{buffer, more};
}

}  // namespace folvento::server
