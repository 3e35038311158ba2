#include <cstring>

#include "core/errno_text.h"

namespace folvento {

// GNU strerror_r may return a static string instead of filling the buffer.
const char* errnoText(int errorNumber, char* buffer, std::size_t size) { return strerror_r(errorNumber, buffer, size); }

}  // namespace folvento
