#include "clipboard/copy_file.h"

namespace folvento::clipboard {

CopyFile::CopyFile(CopyFile&& other) noexcept : descriptor_(other.descriptor_), path_(std::move(other.path_)) {
    other.descriptor_ = -1;
}

// A copy dropped without close() has failed already; its own close failure adds nothing.
CopyFile& CopyFile::operator=(CopyFile&& other) noexcept {
    if (this != &other) {
        [[maybe_unused]] const Status ignored = close();
        descriptor_ = other.descriptor_;
        path_ = std::move(other.path_);
        other.descriptor_ = -1;
    }
    return *this;
}

CopyFile::~CopyFile() { [[maybe_unused]] const Status ignored = close(); }

}  // namespace folvento::clipboard
