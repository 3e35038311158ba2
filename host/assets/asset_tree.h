#pragma once
// The served tree, compiled into the executable at build time.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace folvento::assets {

// Bytes of the file at a relative path such as "vendor/pdf-engine.min.js";
// nothing for folders and unknown paths. Callers pass only clean paths.
std::optional<std::span<const std::byte>> find(std::string_view relativePath);

// Number of files in the tree (for tests and benchmarks).
std::size_t fileCount();

}  // namespace folvento::assets
