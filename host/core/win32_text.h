#pragma once
// Windows only: the system speaks UTF-16 and reports failures as error codes;
// the host carries UTF-8 and failure values.
#include <string>
#include <string_view>

#include "core/failure.h"

namespace folvento::win32 {

// Malformed input becomes U+FFFD, as the UTF-8 reader of the host does.
std::wstring utf16FromUtf8(std::string_view text);
std::string utf8FromUtf16(std::wstring_view text);

// The system's own wording for a Win32 error code (FormatMessageW, in the
// user's language), after "subject: " when a subject is given.
Failure failureFromCode(unsigned long code, std::string_view subject = {});
// The same for GetLastError() of the call that just failed.
Failure lastFailure(std::string_view subject = {});

}  // namespace folvento::win32
