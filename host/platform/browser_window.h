#pragma once
// What the host needs of the desktop: one browser-view window and a message
// box. One backend per OS implements this (chosen by CMake), so the host's own
// logic never sees GTK, WebKit or Win32.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"

namespace folvento::platform {

struct WindowSettings {
    std::string title;                     // fixed; never follows the page's title
    int outerWidth = 0;                    // frame included
    int outerHeight = 0;
    std::filesystem::path userDataFolder;  // browser-view data, created when missing
    std::string allowedOrigin;             // "http://127.0.0.1:PORT": the only origin navigated to
    // Test builds only; the shipped program leaves these unset, so that
    // window.print() opens the system's print dialog.
    std::optional<std::filesystem::path> printToFileForTests;  // window.print() writes this PDF instead
    // Learns every event dispatched on the page (see notifyPage).
    std::function<void(const std::string& eventName, const std::string& detailJson)> pageEventSentForTests;
    bool mockCameraForTests = false;  // the browser view's own fake camera instead of the machine's
    std::string pageScriptForTests;   // run in the top frame once each document has been parsed
};

// A host function callable from page script. It receives exactly the declared
// number of string arguments (the backend rejects other calls without running
// it) and runs on the window's thread; its failure text rejects the promise.
using HostFunction = std::function<Status(const std::vector<std::string>& arguments)>;

// Called on the window's thread with the local path of a file the user dropped
// onto the window from outside.
using FileDropHandler = std::function<void(const std::filesystem::path& path)>;

class BrowserWindow {
public:
    virtual ~BrowserWindow() = default;

    // Before the first navigation: `name` becomes a global function of every
    // document the window loads, returning a promise.
    virtual Status bind(const std::string& name, std::size_t stringArgumentCount, HostFunction function) = 0;
    virtual void onFileDropped(FileDropHandler handler) = 0;
    // Dispatches a CustomEvent named `eventName` on the page's window, with the
    // JSON text `detailJson` as its detail.
    virtual void notifyPage(const std::string& eventName, const std::string& detailJson) = 0;
    // Starts loading `url`. The first call also shows the window: it is visible
    // and focused when that call returns, and the failure says why not.
    virtual Status navigate(const std::string& url) = 0;
    // Processes the window's messages until it has been closed and destroyed.
    virtual void run() = 0;
    // Same effect as the user closing the window; safe from any thread, returns at once.
    virtual void requestClose() = 0;
    virtual void* nativeHandle() = 0;
};

// Connects to the desktop's display. Its failure is the real cause when no
// window can appear at all, and is shown as it is.
Status openDisplay();

// The window with its browser view, not yet shown: the first navigate() shows it.
Result<std::unique_ptr<BrowserWindow>> createBrowserWindow(const WindowSettings& settings);

// Makes every descriptor the process holds (standard streams apart)
// close-on-exec, so that no helper process of the browser view inherits one.
void keepDescriptorsFromHelpers();

// What the user is told when the window cannot be created: it names the
// browser-view runtime this platform needs.
std::string windowUnavailableText();

// Modal box with no owner: caption, one OK button, information icon. Returns
// when dismissed.
void showMessage(const std::string& caption, const std::string& text);

// The user's local cache folder ($XDG_CACHE_HOME, else ~/.cache on Linux).
Result<std::filesystem::path> userCacheFolder();

// The folder downloads go to, created when missing; a failure carries the
// reason the page shows.
Result<std::filesystem::path> userDownloadFolder();

}  // namespace folvento::platform
