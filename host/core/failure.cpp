/*
 * Builds a failure text from an errno value, putting the subject and a colon before the reason
 * when one is given.
 */
#include "core/failure.h"

#include "core/errno_text.h"

namespace folvento {

Failure Failure::fromErrno(int errorNumber, std::string_view subject) {
    char buffer[256];
    const char* reason = errnoText(errorNumber, buffer, sizeof buffer);
    if (subject.empty()) return Failure(reason);
    std::string text(subject);
    text += ": ";
    text += reason;
    return Failure(std::move(text));
}

}  // namespace folvento
