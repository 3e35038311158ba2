#pragma once
// How the headless server is told to stop from outside: the end of its
// standard input, and the system's stop requests (signals on POSIX, console
// control events on Windows). Each becomes a close request.
#include "core/close_request_queue.h"

namespace folvento {

// Before any thread starts: POSIX delivers signals to a thread that has not
// blocked them, so they are blocked here and taken by one waiting thread.
void prepareStopRequests();

// Starts the waiting threads; they block for the life of the process.
void forwardStopRequests(CloseRequestQueue& closeRequests);

}  // namespace folvento
