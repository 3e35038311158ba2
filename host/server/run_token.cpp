#include "server/run_token.h"

#include <sys/random.h>

#include <array>
#include <cerrno>

namespace folvento::server {

std::string formatHex(std::span<const std::byte> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::byte byte : bytes) {
        auto value = std::to_integer<unsigned>(byte);
        text += kDigits[value >> 4];
        text += kDigits[value & 0x0f];
    }
    return text;
}

Result<std::string> drawRunToken() {
    std::array<std::byte, kRunTokenBytes> bytes{};
    std::size_t filled = 0;
    // getrandom may return fewer bytes or be interrupted before the pool is ready.
    while (filled < bytes.size()) {
        ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(Failure::fromErrno(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return formatHex(bytes);
}

}  // namespace folvento::server
