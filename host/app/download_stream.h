#pragma once
// A file the page writes into the user's download folder in Base64 pieces,
// as it makes it, so that no browser view holds the whole file. Named and
// reported like every download (platform/download_rules.h). One stream at a
// time; every operation holds the stream's lock, so the clean-up's cancel can
// never interleave with a chunk.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/failure.h"

namespace folvento {

// The user's download folder (platform::userDownloadFolder in the host).
using DownloadFolderSource = std::function<Result<std::filesystem::path>()>;
// Raises a page event with its JSON detail (BrowserWindow::notifyPage in the host).
using PageNotifier = std::function<void(const std::string& eventName, const std::string& detailJson)>;

// Of Base64 text: 3 MiB of file per piece.
inline constexpr std::size_t maximumStreamChunkCharacters = 4 * 1024 * 1024;

class DownloadStream {
public:
    DownloadStream(DownloadFolderSource downloadFolder, PageNotifier notifyPage);
    DownloadStream(const DownloadStream&) = delete;
    DownloadStream& operator=(const DownloadStream&) = delete;
    ~DownloadStream();  // as cancel: an unfinished file never outlives the stream

    // Drops any unfinished file and reserves a new, empty one named after
    // `name` (UTF-8, the name the page gave the file).
    Status begin(std::string_view name);
    // Decodes the next piece and appends it. A failure ends the stream and
    // deletes its file.
    Status appendChunk(std::string_view base64Text);
    // Closes the file and tells the page where it went, as a download's report.
    Status commit();
    // Closes and deletes an unfinished file.
    void cancel();

private:
    void clear();  // with the lock held
    Status writeFailed(std::uintmax_t missingBytes);  // with the lock held

    std::mutex lock_;
    DownloadFolderSource downloadFolder_;
    PageNotifier notifyPage_;
    std::string name_;
    std::filesystem::path path_;  // empty when no stream is open
    std::ofstream file_;
    std::uintmax_t size_ = 0;
};

}  // namespace folvento
