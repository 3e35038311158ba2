#pragma once
// From the request target to a relative path of the served tree.
#include <optional>
#include <string>
#include <string_view>

namespace folvento::server {

// The path part of an origin-form target, percent-decoded; the query is cut off.
// Nothing for a target that is not origin-form or has a broken escape.
std::optional<std::string> decodedTargetPath(std::string_view target);

// No leading "/", no empty element, no "." or ".." element.
bool isCleanRelativePath(std::string_view path);

// From the last "." after the last slash or backslash; empty when there is none.
std::string_view extensionOf(std::string_view path);

// The served type of an extension; nothing for files that are never served.
std::optional<std::string_view> contentTypeFor(std::string_view extension);

}  // namespace folvento::server
