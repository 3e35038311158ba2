/*
 * Writes one file at a time into the download folder, from a reserved name through decoded pieces
 * to a closed file that the page is told about. A non-empty path_ marks an open stream, and each
 * public operation takes the lock before it looks at it. Pieces must come between begin and
 * commit; without an open stream, appendChunk and commit return an error, while cancel does
 * nothing. A piece that is refused or cannot be written deletes the file, so the page has to begin
 * again.
 */
#include "app/download_stream.h"

#include <system_error>
#include <utility>
#include <vector>

#include "clipboard/base64.h"
#include "platform/download_failure.h"
#include "platform/download_rules.h"
#include "platform/page_bridge_names.h"

namespace folvento {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view notStartedText = "No hay ningún archivo en curso. Vuelve a intentarlo.";

}  // namespace

DownloadStream::DownloadStream(DownloadFolderSource downloadFolder, PageNotifier notifyPage)
    : downloadFolder_(std::move(downloadFolder)), notifyPage_(std::move(notifyPage)) {}

DownloadStream::~DownloadStream() { cancel(); }

// Closes before removing, since Windows does not delete a file that is still open this way. An
// error from the removal is dropped, and the stream counts as closed either way.
void DownloadStream::clear() {
    if (path_.empty()) return;
    file_.close();
    std::error_code ignored;
    fs::remove(path_, ignored);
    path_.clear();
    name_.clear();
    size_ = 0;
}

// Reads size_ and path_ before clear() resets them, and measures the free space while the partial
// file still occupies it. With 3 MiB written and a 1 MiB piece failing, 4 MiB are expected and 3
// MiB written. A cause reported as interrupted becomes notWritten, because here it was the writing
// that failed.
Status DownloadStream::writeFailed(std::uintmax_t missingBytes) {
    // The stream says only that it failed; the folder is asked why.
    const fs::path folder = path_.parent_path();
    platform::DestinationState state;
    state.expectedBytes = size_ + missingBytes;
    state.writtenBytes = size_;
    std::error_code error;
    const fs::space_info space = fs::space(folder, error);
    if (!error) state.freeBytes = space.available;
    platform::DownloadProblem problem = platform::downloadProblemOfDestination(state);
    if (problem == platform::DownloadProblem::interrupted) problem = platform::DownloadProblem::notWritten;
    clear();
    return fail(platform::downloadFailureText(problem, folder));
}

Status DownloadStream::begin(std::string_view name) {
    std::scoped_lock hold(lock_);
    clear();
    FOLVENTO_ASSIGN_OR_RETURN(const fs::path folder, downloadFolder_());
    // The name is reserved on disk first, and path_ is set only once that succeeds, so a failed
    // reservation leaves no stream open.
    FOLVENTO_ASSIGN_OR_RETURN(fs::path reserved, platform::reserveFreeFile(folder, platform::downloadFileName(name)));
    path_ = std::move(reserved);
    name_ = std::string(name);
    file_.open(path_, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!file_) return writeFailed(0);
    return {};
}

Status DownloadStream::appendChunk(std::string_view base64Text) {
    std::scoped_lock hold(lock_);
    if (path_.empty()) return fail(std::string(notStartedText));
    std::vector<std::byte> bytes;
    // Checked before decoding, so an oversized piece never has its decoded bytes allocated.
    if (base64Text.size() > maximumStreamChunkCharacters) {
        clear();
        return fail(platform::downloadFailureText(platform::DownloadProblem::interrupted, {}));
    }
    if (auto decoded = clipboard::decodeBase64(base64Text, bytes); !decoded) {
        clear();
        return decoded;
    }
    // Flushed piece by piece, so that a full disk shows at the piece that did not fit.
    file_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file_.flush();
    if (!file_) return writeFailed(bytes.size());
    size_ += bytes.size();
    return {};
}

Status DownloadStream::commit() {
    std::scoped_lock hold(lock_);
    if (path_.empty()) return fail(std::string(notStartedText));
    // Closing can still fail, so the stream is tested again before success is reported.
    file_.close();
    if (!file_) return writeFailed(0);
    const std::string detail = platform::savedDetail(name_, path_);
    // The file is the user's now: the stream lets go of it.
    path_.clear();
    name_.clear();
    size_ = 0;
    // The lock is still held during this call, so notifyPage_ must not call back into the stream
    // on the same thread.
    notifyPage_(pageBridge::downloadEvent, detail);
    return {};
}

void DownloadStream::cancel() {
    std::scoped_lock hold(lock_);
    clear();
}

}  // namespace folvento
