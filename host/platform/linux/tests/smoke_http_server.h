#pragma once
// A one-thread loopback HTTP server for the window smoke test: serves the
// files of one folder with the pages' content-security policy and counts the
// requests it gets.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "core/failure.h"

namespace folvento::platform::smoke {

class SmokeHttpServer {
public:
    explicit SmokeHttpServer(std::filesystem::path folder) : folder_(std::move(folder)) {}
    SmokeHttpServer(const SmokeHttpServer&) = delete;
    SmokeHttpServer& operator=(const SmokeHttpServer&) = delete;
    ~SmokeHttpServer() { stop(); }

    // Listens on 127.0.0.1 with a port of the system's choice.
    Status start();
    void stop();
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int requestCount() const { return requests_.load(); }

private:
    void serve();
    void answer(int connection);

    std::filesystem::path folder_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace folvento::platform::smoke
