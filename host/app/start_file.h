#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/failure.h"
#include "core/served_file.h"

namespace folvento {

inline constexpr std::uint64_t maxStartFileBytes = 104'857'600;  // 100 MB

// Opens and checks a file for serving: a regular file of at most 100 MB.
// The content is not examined; a file that is not a PDF fails in the page.
Result<ServedFile> openUserFile(const std::string& path);

// The start file named on the command line; none for an empty path.
Result<std::optional<ServedFile>> openStartFile(const std::string& path);

}  // namespace folvento
