#include "core/failure.h"

#include <cstring>

namespace folvento {

Failure Failure::fromErrno(int errorNumber, std::string_view subject) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* reason = strerror_r(errorNumber, buffer, sizeof buffer);
    if (subject.empty()) return Failure(reason);
    std::string text(subject);
    text += ": ";
    text += reason;
    return Failure(std::move(text));
}

}  // namespace folvento
