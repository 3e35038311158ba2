#pragma once
// Files the page downloads, as every backend saves them: into the user's
// download folder under a name no other file has, the page told where each
// went (the window shows no download list). The backends only move their
// view's download events through these.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "platform/download_failure.h"

namespace folvento::platform {

// A file name made from the name the view suggests: no slash or control
// character, no leading dots or spaces, valid UTF-8 (a bad byte becomes
// U+FFFD), at most 200 bytes (whole characters, extension kept), and
// "Documento" when nothing is left.
std::string downloadFileName(std::string_view suggested);

// "x.pdf" for 0, "x (1).pdf" for 1, …; a leading dot never starts an extension.
std::string numberedFileName(const std::string& name, int number);

// Each backend's exclusive create: true when `path` was made, empty, by this
// call; false when something (a file, a folder, a dangling link) already has
// the name; the problem otherwise.
std::expected<bool, DownloadProblem> createEmptyFile(const std::filesystem::path& path);

// The first of the numbered names that did not exist yet, created empty in
// `folder`, so that no other download can take it. A failure carries the
// reason the page shows.
Result<std::filesystem::path> reserveFreeFile(const std::filesystem::path& folder, const std::string& name);

// Event details for the page: {name, path} once saved, {name, error} when not.
std::string savedDetail(const std::string& name, const std::filesystem::path& path);
std::string failedDetail(const std::string& name, const std::string& reason);

// The view's suggested name has lost what a file system cannot hold and
// sometimes gained an extension; the page wants to hear about its file under
// the name it gave the link. This script, run at each document's start, notes
// the download name of every link clicked; the lookup, run once the download
// has ended, answers that name (a string) or null.
std::string downloadNameRecorderScript();
std::string downloadNameLookupScript(std::string_view requestUri);

}  // namespace folvento::platform
