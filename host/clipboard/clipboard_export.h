#pragma once
// The clipboard exporter: receives a PDF from a page in Base64 pieces, writes
// it to a new file in the private share folder and, on commit, puts that file
// on the clipboard. One per viewer run; every operation holds the exporter's
// lock, so the clean-up's cancel can never interleave with a chunk.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "clipboard/clipboard_file.h"
#include "clipboard/copy_file.h"
#include "core/failure.h"

namespace folvento::clipboard {

// The user's local cache folder (platform::userCacheFolder in the host).
using CacheFolderSource = std::function<Result<std::filesystem::path>()>;

inline constexpr std::size_t maximumChunkCharacters = 360'000;
inline constexpr std::int64_t maximumCopyBytes = 157'286'400;  // 150 MB

class ClipboardExport {
public:
    ClipboardExport(CacheFolderSource cacheFolder, ClipboardFile clipboardFile);
    ClipboardExport(const ClipboardExport&) = delete;
    ClipboardExport& operator=(const ClipboardExport&) = delete;
    ~ClipboardExport();  // as cancel: an unfinished copy never outlives the exporter

    // Drops any unfinished copy, tidies the share folder, creates a new empty
    // copy named after `name` (UTF-8).
    Status begin(std::string_view name);
    // Decodes the next piece and appends it; after a failure the copy is unchanged.
    Status appendChunk(std::string_view base64Text);
    // Closes the copy and puts it on the clipboard with `ownerHandle` as owner.
    Status commit(void* ownerHandle);
    // Closes and deletes an unfinished copy.
    void cancel();

private:
    void clear();  // with the lock held

    std::mutex lock_;
    CacheFolderSource cacheFolder_;
    ClipboardFile clipboardFile_;
    std::optional<CopyFile> file_;
    std::int64_t size_ = 0;
};

}  // namespace folvento::clipboard
