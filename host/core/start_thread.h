#pragma once
// std::thread reports a thread the system refuses by throwing; the host
// carries failures as values, so they are turned into one here.
#include <system_error>
#include <thread>
#include <utility>

#include "core/failure.h"

namespace folvento {

// Failure: the system's text (out of threads or memory).
template <class Body>
Result<std::thread> startThread(Body&& body) {
    try {
        return std::thread(std::forward<Body>(body));
    } catch (const std::system_error& error) {
        return fail(Failure::fromErrno(error.code().value()));
    }
}

}  // namespace folvento
