/*
 * Opens a dropped file, puts it in the shared slot when its size allows, and sends the page a JSON
 * description of it. A failure to open or inspect the file is not returned to the caller; it
 * travels to the page as error: true. The slot is filled before the page is notified, so the
 * address in the event already has its file behind it.
 */
#include "app/dropped_file_forwarder.h"

#include <memory>

#include "app/start_file.h"
#include "core/json_text.h"
#include "core/path_text.h"
#include "platform/page_bridge_names.h"

namespace folvento {

DroppedFileForwarder::DroppedFileForwarder(std::shared_ptr<server::DroppedFileSlot> slot,
                                           std::function<void(const std::string&, const std::string&)> notifyPage)
    : slot_(std::move(slot)), notifyPage_(std::move(notifyPage)) {}

void DroppedFileForwarder::forward(const std::filesystem::path& path) {
    notifyPage_(pageBridge::fileDroppedEvent, detailFor(path));
}

std::string DroppedFileForwarder::detailFor(const std::filesystem::path& path) {
    std::string name = jsonString(utf8FromPath(path.filename()));
    auto opened = ReadOnlyFile::open(path);
    if (!opened) return "{\"name\":" + name + ",\"error\":true}";
    auto file = std::make_shared<ReadOnlyFile>(std::move(*opened));
    auto info = file->info();
    if (!info || !info->isRegular) return "{\"name\":" + name + ",\"error\":true}";
    std::string size = std::to_string(info->size);
    // The page refuses it by its size; nothing to fetch.
    if (info->size > maxStartFileBytes) return "{\"name\":" + name + ",\"size\":" + size + "}";
    auto sequence = slot_->put(ServedFile{
        .file = std::move(file),
        .baseName = utf8FromPath(path.filename()),
        .size = info->size,
        .modifiedUnixSeconds = info->modifiedUnixSeconds,
    });
    // The name arrives from jsonString already quoted and escaped. A 120-byte a.pdf stored as
    // number 3 gives {"name":"a.pdf","size":120,"url":"soltado/3"}.
    return "{\"name\":" + name + ",\"size\":" + size + ",\"url\":\"soltado/" + std::to_string(sequence) + "\"}";
}

}  // namespace folvento
