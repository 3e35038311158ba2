#pragma once
// The C library's file errors as a download's problem (download_failure.h);
// download_file.cpp also gives the download rules their exclusive create.
#include "platform/download_failure.h"

namespace folvento::platform::linux_gtk {

DownloadProblem downloadProblemOfErrno(int errorNumber);

}  // namespace folvento::platform::linux_gtk
