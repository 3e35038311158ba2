// folvento-serve: the asset server without a window, for tests and
// benchmarks. Prints the start URL as its first line and serves until SIGTERM,
// the end of its standard input, or a close request from a page.
#include <cstdio>
#include <iostream>

#include "app/program_arguments.h"
#include "app/serving.h"
#include "app/stop_requests.h"
#include "core/cleanup.h"
#include "core/close_request_queue.h"

namespace {

using namespace folvento;

Status serve(Serving& held, const std::string& startPath) {
    prepareStopRequests();

    CleanupStack cleanups;
    FOLVENTO_TRY(startServing(held, cleanups, startPath));
    CloseRequestQueue& closeRequests = held.closeRequests;

    std::cout << held.startUrl << std::endl;

    forwardStopRequests(closeRequests);

    closeRequests.waitForRequestOrDone();
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    static Serving held;  // outlives the waiting threads
    const std::vector<std::string> arguments = programArguments(argc, argv);
    auto outcome = serve(held, arguments.empty() ? "" : arguments.front());
    if (!outcome) {
        std::cerr << outcome.error().text() << std::endl;
        return 1;
    }
    std::fflush(stdout);
    std::_Exit(0);  // the waiting threads are still blocked
}
