#pragma once
// A user's file as the asset server serves it: the open handle and the three
// values taken once when it was opened, never re-read.
#include <cstdint>
#include <memory>
#include <string>

#include "core/read_only_file.h"

namespace folvento {

struct ServedFile {
    std::shared_ptr<const ReadOnlyFile> file;
    std::string baseName;
    std::uint64_t size = 0;
    std::int64_t modifiedUnixSeconds = 0;
};

}  // namespace folvento
