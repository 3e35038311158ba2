/*
 * Moves hand the descriptor over and leave -1 behind, so that one object alone closes it.
 */
#include "core/read_only_file.h"

namespace folvento {

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = -1; }

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = other.descriptor_;
        other.descriptor_ = -1;
    }
    return *this;
}

ReadOnlyFile::~ReadOnlyFile() { close(); }

}  // namespace folvento
