#include "platform/linux/downloads.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/browser_window.h"
#include "platform/download_failure.h"
#include "platform/download_rules.h"
#include "platform/linux/download_file.h"
#include "platform/page_bridge_names.h"

namespace folvento::platform::linux_gtk {

namespace {

// The recorder runs in a world of its own, out of the page's reach.
constexpr const char* recorderWorld = "folvento-descargas";

}  // namespace

Result<std::filesystem::path> downloadFolder() {
    // NULL where no user-dirs configuration names the folder.
    const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    const std::filesystem::path folder = configured != nullptr && configured[0] == '/'
                                             ? std::filesystem::path(configured)
                                             : std::filesystem::path(g_get_home_dir()) / "Downloads";
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return folder;
    std::filesystem::create_directories(folder, error);
    // Something other than a folder in its place is what the user has to move.
    std::error_code ignored;
    if (!error) return folder;
    const DownloadProblem problem =
        std::filesystem::exists(folder, ignored) ? DownloadProblem::notAFolder : downloadProblemOfErrno(error.value());
    return fail(downloadFailureText(problem, folder));
}

}  // namespace folvento::platform::linux_gtk

namespace folvento::platform {

Result<std::filesystem::path> userDownloadFolder() { return linux_gtk::downloadFolder(); }

}  // namespace folvento::platform

namespace folvento::platform::linux_gtk {

namespace {

Result<std::filesystem::path> reserveDownloadFile(const std::string& suggested) {
    FOLVENTO_ASSIGN_OR_RETURN(const std::filesystem::path folder, downloadFolder());
    return reserveFreeFile(folder, downloadFileName(suggested));
}

// The view says only that it gave up ("Load request cancelled" when a write
// fails), so the destination itself is asked why.
std::string reasonOfViewFailure(WebKitDownload* download, const std::filesystem::path& reserved) {
    if (reserved.empty()) return downloadFailureText(DownloadProblem::interrupted, {});
    const std::filesystem::path folder = reserved.parent_path();
    DestinationState state;
    struct statvfs fileSystem {};
    if (::statvfs(folder.c_str(), &fileSystem) == 0) {
        state.folderWritable = (fileSystem.f_flag & ST_RDONLY) == 0;
        state.freeBytes = static_cast<std::uintmax_t>(fileSystem.f_bavail) * fileSystem.f_frsize;
    }
    if (::access(folder.c_str(), W_OK) != 0) state.folderWritable = false;
    if (WebKitURIResponse* response = webkit_download_get_response(download))
        state.expectedBytes = webkit_uri_response_get_content_length(response);
    struct stat partial {};
    if (::stat(reserved.c_str(), &partial) == 0) state.writtenBytes = static_cast<std::uintmax_t>(partial.st_size);
    return downloadFailureText(downloadProblemOfDestination(state), folder);
}

}  // namespace

DownloadKeeper::DownloadKeeper(WebKitWebContext* context, WebKitWebView* view, NotifyPage notifyPage)
    : context_(context), view_(view), notifyPage_(std::move(notifyPage)), alive_(std::make_shared<bool>(true)) {
    startedId_ = g_signal_connect(context_, "download-started", G_CALLBACK(onStarted), this);
    const std::string recorder = downloadNameRecorderScript();
    WebKitUserScript* script =
        webkit_user_script_new_for_world(recorder.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, recorderWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view_), script);
    webkit_user_script_unref(script);
}

DownloadKeeper::~DownloadKeeper() {
    g_signal_handler_disconnect(context_, startedId_);
    // A download cut off by the end of the window leaves no file behind.
    for (auto& [download, tracked] : tracked_) {
        g_signal_handlers_disconnect_by_data(download, this);
        webkit_download_cancel(download);
        if (!tracked.reserved.empty()) ::unlink(tracked.reserved.c_str());
        g_object_unref(download);
    }
}

void DownloadKeeper::onStarted(WebKitWebContext*, WebKitDownload* download, gpointer selfPointer) {
    auto& self = *static_cast<DownloadKeeper*>(selfPointer);
    Tracked tracked;
    if (WebKitURIRequest* request = webkit_download_get_request(download)) {
        if (const char* uri = webkit_uri_request_get_uri(request)) tracked.requestUri = uri;
    }
    self.tracked_.emplace(WEBKIT_DOWNLOAD(g_object_ref(download)), std::move(tracked));
    g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), selfPointer);
    g_signal_connect(download, "failed", G_CALLBACK(onFailed), selfPointer);
    g_signal_connect(download, "finished", G_CALLBACK(onFinished), selfPointer);
}

gboolean DownloadKeeper::onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer selfPointer) {
    auto& self = *static_cast<DownloadKeeper*>(selfPointer);
    const auto found = self.tracked_.find(download);
    if (found == self.tracked_.end()) return FALSE;
    Tracked& tracked = found->second;
    tracked.suggestedName = suggested != nullptr ? suggested : "";

    auto reserved = reserveDownloadFile(tracked.suggestedName);
    if (!reserved) {
        tracked.failure = reserved.error().text();
        webkit_download_cancel(download);
        return TRUE;
    }
    tracked.reserved = *reserved;
    // The empty file is ours: WebKit may write over it.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, tracked.reserved.c_str());
    return TRUE;
}

void DownloadKeeper::onFailed(WebKitDownload* download, GError*, gpointer selfPointer) {
    auto& self = *static_cast<DownloadKeeper*>(selfPointer);
    const auto found = self.tracked_.find(download);
    if (found == self.tracked_.end()) return;
    Tracked& tracked = found->second;
    tracked.failed = true;
    // Before the partial file goes: what it holds is part of the answer.
    if (tracked.failure.empty()) tracked.failure = reasonOfViewFailure(download, tracked.reserved);
    if (!tracked.reserved.empty()) {
        ::unlink(tracked.reserved.c_str());
        tracked.reserved.clear();
    }
}

// WebKit emits "finished" after "failed" too.
void DownloadKeeper::onFinished(WebKitDownload* download, gpointer selfPointer) {
    auto& self = *static_cast<DownloadKeeper*>(selfPointer);
    const auto found = self.tracked_.find(download);
    if (found == self.tracked_.end()) return;
    Tracked tracked = std::move(found->second);
    self.tracked_.erase(found);
    g_signal_handlers_disconnect_by_data(download, selfPointer);
    g_object_unref(download);
    self.report(std::move(tracked));
}

void DownloadKeeper::report(Tracked tracked) {
    struct Pending {
        std::weak_ptr<bool> keeperAlive;
        DownloadKeeper* keeper;
        Tracked tracked;
    };
    const std::string lookup = downloadNameLookupScript(tracked.requestUri);
    auto* pending = new Pending{alive_, this, std::move(tracked)};
    webkit_web_view_evaluate_javascript(
        view_, lookup.c_str(), static_cast<gssize>(lookup.size()), recorderWorld, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            GError* error = nullptr;
            GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
            GErrorPtr ownedError(error);
            if (pending->keeperAlive.expired()) return;
            // The page may have moved on, taking its record; WebKit's name is the best left then.
            std::string name = pending->tracked.suggestedName;
            if (value && jsc_value_is_string(value.get())) {
                GCharPtr recorded(jsc_value_to_string(value.get()));
                name = recorded.get();
            }
            const Tracked& tracked = pending->tracked;
            pending->keeper->notifyPage_(pageBridge::downloadEvent, tracked.failed ? failedDetail(name, tracked.failure)
                                                                           : savedDetail(name, tracked.reserved));
        },
        pending);
}

}  // namespace folvento::platform::linux_gtk
