/*
 * Runs the viewer from the start file to the closed window. It starts serving first, then creates
 * the window, a thread that turns close requests into closing it, and the objects behind clipboard
 * export, downloads and dropped files; only then does it bind the host functions, navigate and
 * enter the window's loop. Each acquired part adds its clean-up step as soon as it exists, so an
 * early return undoes just what was set up. The callbacks refer to the resources held in
 * runViewer's frame.
 */
#include "app/viewer_run.h"

#include <memory>
#include <thread>

#include "app/dropped_file_forwarder.h"
#include "app/host_functions.h"
#include "app/serving.h"
#include "clipboard/clipboard_export.h"
#include "core/cleanup.h"
#include "core/start_thread.h"
#include "platform/browser_window.h"
#include "platform/default_browser.h"
#include "platform/file_clipboard.h"

namespace folvento {
namespace {

// Everything the run acquires. Declared before the clean-up stack, so that
// the clean-up steps, which refer to these, run while they still exist.
struct ViewerResources {
    Serving serving;
    std::unique_ptr<platform::BrowserWindow> window;
    std::thread closeWatcher;
    std::unique_ptr<clipboard::ClipboardExport> exporter;
    std::unique_ptr<DownloadStream> downloadStream;
    std::unique_ptr<DroppedFileForwarder> dropForwarder;
};

// The allowed origin is built from the serving address, so this can be called only after
// startServing has filled that in.
platform::WindowSettings windowSettings(const std::filesystem::path& cacheFolder, const std::string& address,
                                        const ViewerHooks& hooks) {
    return {
        .title = "Folvento PDF",
        .outerWidth = 1060,
        .outerHeight = 780,
        .userDataFolder = cacheFolder / "FolventoPDF" / "WebView2",
        .allowedOrigin = "http://" + address,
        .printToFileForTests = hooks.printToFile,
        .pageEventSentForTests = hooks.pageEventSent,
        .mockCameraForTests = hooks.mockCamera,
        .pageScriptForTests = hooks.pageScript,
    };
}

Status bindAll(platform::BrowserWindow& window, clipboard::ClipboardExport& exporter, DownloadStream& stream,
               const ViewerHooks& hooks) {
    // A test's openLink hook takes the place of the default browser; with no hook set, links go to
    // the real one.
    FOLVENTO_TRY(bindHostFunctions(window, exporter, stream, hooks.openLink ? hooks.openLink : platform::openInDefaultBrowser));
    if (!hooks.pageReport) return {};
    // The hook is copied into the closure, so the bound function does not depend on the hooks
    // object. Without a pageReport hook this function is not bound at all.
    return window.bind(testReportFunction, 1, [report = hooks.pageReport](const std::vector<std::string>& arguments) {
        report(arguments[0]);
        return Status{};
    });
}

}  // namespace

Status runViewer(const std::string& startPath, const ViewerHooks& hooks) {
    ViewerResources held;
    CleanupStack cleanups;

    // The start file is checked before any socket or window exists.
    FOLVENTO_TRY(startServing(held.serving, cleanups, startPath));

    FOLVENTO_ASSIGN_OR_RETURN(std::filesystem::path cacheFolder, platform::userCacheFolder());

    FOLVENTO_TRY(platform::openDisplay());
    auto created = platform::createBrowserWindow(windowSettings(cacheFolder, held.serving.address, hooks));
    // The detailed error is dropped on purpose of one common text, the same that a failed
    // navigation returns below.
    if (!created) return fail(platform::windowUnavailableText());
    held.window = std::move(*created);
    cleanups.add([&] { held.window.reset(); });
    // Runs once the window has closed, while the display is still open.
    cleanups.add([] { platform::keepFileOnClipboardAfterExit(); });

    // The wait ends in two ways: a close request yields true and closes the window, while
    // raiseDone merely lets the thread finish. If the thread cannot be started, the return comes
    // before the join step is added.
    FOLVENTO_ASSIGN_OR_RETURN(held.closeWatcher, startThread([&] {
        if (held.serving.closeRequests.waitForRequestOrDone()) held.window->requestClose();
    }));
    // Done is raised before the join, since without a close request the watcher would otherwise
    // wait forever. The join must come before the window is destroyed, because the watcher may
    // still call requestClose on it.
    cleanups.add([&] {
        held.serving.closeRequests.raiseDone();
        held.closeWatcher.join();
    });

    held.exporter = std::make_unique<clipboard::ClipboardExport>(platform::userCacheFolder, platform::putFileOnClipboard);
    cleanups.add([&] { held.exporter->cancel(); });

    held.downloadStream = std::make_unique<DownloadStream>(
        platform::userDownloadFolder,
        [&](const std::string& event, const std::string& detail) { held.window->notifyPage(event, detail); });
    // A file the page had not finished when the window closed is no download.
    cleanups.add([&] { held.downloadStream->cancel(); });

    held.dropForwarder = std::make_unique<DroppedFileForwarder>(
        held.serving.droppedFiles, [&](const std::string& event, const std::string& detail) { held.window->notifyPage(event, detail); });
    // Set only once the forwarder exists, because the handler dereferences it on each drop.
    held.window->onFileDropped([&](const std::filesystem::path& path) { held.dropForwarder->forward(path); });

    // Binding comes before navigation, so the page finds the host functions in place when it
    // loads. Unlike the window failures, a binding failure keeps its own text.
    if (auto bound = bindAll(*held.window, *held.exporter, *held.downloadStream, hooks); !bound) {
        held.window->requestClose();
        return bound;
    }

    // The browser view starts its helper processes from the first navigation on.
    platform::keepDescriptorsFromHelpers();
    if (!held.window->navigate(held.serving.startUrl)) return fail(platform::windowUnavailableText());
    // The hook hears of the URL only after navigation was accepted, and before run takes over this
    // thread.
    if (hooks.startUrlReady) hooks.startUrlReady(held.serving.startUrl);
    held.window->run();
    return {};
}

}  // namespace folvento
