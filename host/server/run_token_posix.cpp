#include <sys/random.h>

#include <array>
#include <cerrno>

#include "server/run_token.h"

namespace folvento::server {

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
