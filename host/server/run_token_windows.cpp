/*
 * Draws kRunTokenBytes random bytes from the system's preferred generator and returns them as
 * hexadecimal text; a negative status becomes a failure, so a partly filled buffer is not
 * formatted.
 */
#include <windows.h>

#include <bcrypt.h>

#include <array>

#include "core/win32_text.h"
#include "server/run_token.h"

namespace folvento::server {

Result<std::string> drawRunToken() {
    std::array<std::byte, kRunTokenBytes> bytes{};
    const NTSTATUS status = ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()),
                                              static_cast<ULONG>(bytes.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) return fail(win32::failureFromCode(static_cast<unsigned long>(status)));
    return formatHex(bytes);
}

}  // namespace folvento::server
