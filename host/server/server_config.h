#pragma once
// What the asset server is given when it is created; read-only afterwards.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "assets/asset_tree.h"
#include "core/close_request_queue.h"
#include "core/program_image.h"
#include "core/served_file.h"
#include "server/dropped_file_slot.h"

namespace folvento::server {

// Bytes of a clean relative path of the served tree; the bytes must outlive the server.
using AssetLookup = std::function<std::optional<std::span<const std::byte>>(std::string_view)>;

// Time limits of one connection. Only the header deadline is fixed for the run;
// tests shorten the others.
struct ConnectionLimits {
    // From the moment the connection is ready for a request until its headers are in.
    std::chrono::milliseconds headerDeadline = std::chrono::seconds(5);
    // For the rest of a request that carries a body (none of ours carries much).
    std::chrono::milliseconds bodyDeadline = std::chrono::seconds(5);
    // Writing an answer may take as long as the reader keeps taking bytes; a reader
    // that takes nothing for this long loses the connection.
    std::chrono::milliseconds writeStallLimit = std::chrono::seconds(60);
};

struct ServerConfig {
    std::string address;      // "127.0.0.1:PORT", the only accepted Host
    std::string urlPrefix;    // "/" + run token + "/"
    CloseRequestQueue* closeRequests = nullptr;
    std::optional<ServedFile> startFile;
    std::shared_ptr<DroppedFileSlot> droppedFiles;  // null where drops reach the page directly
    AssetLookup findAsset = assets::find;
    // The program's file, so that large tree files go out from the page cache;
    // null: they are written from memory.
    std::shared_ptr<const ProgramImage> programImage;
    ConnectionLimits limits;
};

}  // namespace folvento::server
