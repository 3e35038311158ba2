#pragma once
// Why a file the page saved did not reach the download folder, in words the
// user can act on. Each backend sorts its own failures (errno or Win32 codes,
// the browser view's download errors) into these; the engine's English texts
// never reach the user.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace folvento::platform {

enum class DownloadProblem {
    noSpace,      // the folder's file system is full, or the user's quota
    notWritable,  // read-only, or not the user's to write in
    notAFolder,   // something else stands where the folder should be
    notWritten,   // another failure of our own file calls
    interrupted,  // the view gave up, with the folder writable and room to spare
};

// What the destination looked like once the view had given up.
struct DestinationState {
    bool folderWritable = true;
    std::optional<std::uintmax_t> freeBytes;  // unknown when the file system could not be asked
    std::uintmax_t expectedBytes = 0;         // the file's full size; 0 when the view did not say
    std::uintmax_t writtenBytes = 0;          // what the partial file holds
};

DownloadProblem downloadProblemOfDestination(const DestinationState& state);

std::string downloadFailureText(DownloadProblem problem, const std::filesystem::path& folder);

}  // namespace folvento::platform
