/*
 * Assembles one shared copy across several calls: begin opens an empty file, appendChunk extends
 * it, and commit closes it and hands its path to the clipboard function. The open file and the
 * count of bytes written so far are the shared state, and both return to empty on commit, cancel
 * or a new begin. A chunk or commit without an open file is refused.
 */
#include "clipboard/clipboard_export.h"

#include <system_error>
#include <utility>
#include <vector>

#include "clipboard/base64.h"
#include "clipboard/share_folder.h"
#include "clipboard/share_name.h"
#include "core/cleanup.h"
#include "core/path_text.h"
#include "core/private_folder.h"

namespace folvento::clipboard {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view cannotPrepareText = "No se pudo preparar el archivo.";
constexpr std::string_view tooLargeText = "El PDF supera los 150 MB.";
constexpr std::string_view emptyText = "El archivo está vacío.";

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

}  // namespace

ClipboardExport::ClipboardExport(CacheFolderSource cacheFolder, ClipboardFile clipboardFile)
    : cacheFolder_(std::move(cacheFolder)), clipboardFile_(std::move(clipboardFile)) {}

ClipboardExport::~ClipboardExport() { cancel(); }

void ClipboardExport::clear() {
    if (file_) {
        // Copied out because the path belongs to the file object, which is reset below. The file
        // is closed before removal, since Windows refuses to delete it while this handle is open.
        const fs::path path = file_->path();
        [[maybe_unused]] Status closed = file_->close();
        removeQuietly(path);
        file_.reset();
    }
    size_ = 0;
}

Status ClipboardExport::begin(std::string_view name) {
    std::scoped_lock hold(lock_);
    clear();

    FOLVENTO_ASSIGN_OR_RETURN(const fs::path cacheFolder, cacheFolder_());
    const fs::path shareFolder = shareFolderIn(cacheFolder);
    FOLVENTO_TRY(makePrivateFolderTree(shareFolder));
    tidyShareFolder(shareFolder);

    const std::string fileName = copyFileName(name);
    FOLVENTO_ASSIGN_OR_RETURN(const fs::path copyFolder, makeCopyFolder(shareFolder));
    // On failure the empty folder stays until a later tidy removes it.
    FOLVENTO_ASSIGN_OR_RETURN(CopyFile file, CopyFile::createNew(copyFolder / pathFromUtf8(fileName)));
    // Stored as the last step, so a begin that fails earlier leaves no open copy and later chunks
    // are refused.
    file_.emplace(std::move(file));
    return {};
}

Status ClipboardExport::appendChunk(std::string_view base64Text) {
    std::scoped_lock hold(lock_);
    // The limit is checked before decoding and so bounds the memory used: 360,000 characters give
    // at most 270,000 bytes.
    if (!file_ || base64Text.size() > maximumChunkCharacters) return fail(std::string(cannotPrepareText));

    std::vector<std::byte> bytes;
    FOLVENTO_TRY(decodeBase64(base64Text, bytes));
    const auto length = static_cast<std::int64_t>(bytes.size());
    if (size_ + length > maximumCopyBytes) return fail(std::string(tooLargeText));

    FOLVENTO_TRY(file_->writeAt(size_, bytes));
    // Advances only after a complete write, because the size is also the offset of the next chunk.
    size_ += length;
    return {};
}

Status ClipboardExport::commit(void* ownerHandle) {
    std::scoped_lock hold(lock_);
    // An open but empty copy is not dropped here; it can still take chunks until cancel, a new
    // begin or destruction.
    if (!file_ || size_ == 0) return fail(std::string(emptyText));

    const fs::path path = file_->path();
    // From here on the exporter has no open copy, and a failure deletes it.
    ScopedCleanup removeCopy([&path] { removeQuietly(path); });
    Status closed = file_->close();
    // State is reset before the close result is examined, so a failed close also leaves the
    // exporter ready for a new begin.
    file_.reset();
    size_ = 0;
    FOLVENTO_TRY(closed);

    FOLVENTO_TRY(clipboardFile_(ownerHandle, path));
    // The copy stays where the clipboard points; its folder goes with a later tidy.
    removeCopy.cancel();
    return {};
}

void ClipboardExport::cancel() {
    std::scoped_lock hold(lock_);
    clear();
}

}  // namespace folvento::clipboard
