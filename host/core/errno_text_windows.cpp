/*
 * Fills the caller's buffer through strerror_s, or empties it when that fails.
 */
#include <cstring>

#include "core/errno_text.h"

namespace folvento {

const char* errnoText(int errorNumber, char* buffer, std::size_t size) {
    if (strerror_s(buffer, size, errorNumber) != 0) buffer[0] = '\0';
    return buffer;
}

}  // namespace folvento
