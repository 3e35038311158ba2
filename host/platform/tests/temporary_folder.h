#pragma once
// A folder of the test's own under the system's temporary folder, removed
// with everything in it at the end of the test; on Linux and under Wine.
#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace folvento::platform {

class TemporaryFolder {
public:
    TemporaryFolder() {
        static std::atomic<int> made = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("folvento-downloads-" + std::to_string(std::random_device{}()) + "-" + std::to_string(++made));
        std::filesystem::create_directories(path_);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace folvento::platform
