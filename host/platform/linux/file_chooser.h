#pragma once
// The dialog behind every <input type=file> of the pages: titled after what
// the input accepts, filtered to it (with an "all files" choice), starting in
// the user's documents folder, and never larger than the viewer window.
#include <webkit2/webkit2.h>

#include <filesystem>

namespace folvento::platform::linux_gtk {

// Answers the view's file-chooser requests from now on.
void answerFileChoosers(WebKitWebView* view);

// The user's documents folder (XDG), else ~/Documents when it exists, else
// the home folder. Never created here.
std::filesystem::path documentsFolder();

}  // namespace folvento::platform::linux_gtk
