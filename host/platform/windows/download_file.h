#pragma once
// Win32 file errors as a download's problem (download_failure.h);
// download_file.cpp also gives the download rules their exclusive create.
#include "platform/download_failure.h"

namespace folvento::platform::windows {

DownloadProblem downloadProblemOfWin32Error(unsigned long code);

}  // namespace folvento::platform::windows
