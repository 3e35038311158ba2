#pragma once
// The program's own file, opened read-only, so that bytes compiled into the
// executable can be sent from the page cache instead of being copied out of
// memory for every answer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "core/read_only_file.h"

namespace folvento {

class ProgramImage {
public:
    // Whether this system sends file stretches from the page cache; where it
    // does not, sending from the file would only add reads.
    static const bool sendsFromFile;
    // Null where the running image cannot be matched to a file, or where
    // sending from it gains nothing.
    static std::shared_ptr<const ProgramImage> open();

    // Where `bytes` lie in the file, when they are part of it byte for byte.
    std::optional<std::uint64_t> offsetOf(std::span<const std::byte> bytes) const;
    const std::shared_ptr<const ReadOnlyFile>& file() const { return file_; }

    explicit ProgramImage(std::shared_ptr<const ReadOnlyFile> file) : file_(std::move(file)) {}

private:
    std::shared_ptr<const ReadOnlyFile> file_;
};

}  // namespace folvento
