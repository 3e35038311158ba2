#include "platform/windows/downloads.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <system_error>

#include "core/json_text.h"
#include "platform/browser_window.h"
#include "core/path_text.h"
#include "platform/download_rules.h"
#include "platform/page_bridge_names.h"
#include "platform/windows/download_file.h"

namespace folvento::platform::windows {

namespace fs = std::filesystem;

Result<fs::path> downloadFolder() {
    wchar_t* folder = nullptr;
    const HRESULT outcome = ::SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &folder);
    if (FAILED(outcome)) {
        ::CoTaskMemFree(folder);
        const DownloadProblem problem = HRESULT_FACILITY(outcome) == FACILITY_WIN32
                                            ? downloadProblemOfWin32Error(HRESULT_CODE(outcome))
                                            : DownloadProblem::notWritten;
        return fail(downloadFailureText(problem, pathFromUtf8("Descargas")));
    }
    fs::path path(folder);
    ::CoTaskMemFree(folder);
    std::error_code error;
    if (!fs::is_directory(path, error)) return fail(downloadFailureText(DownloadProblem::notAFolder, path));
    return path;
}

DownloadProblem downloadProblemOfInterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason) {
    switch (reason) {
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_NO_SPACE:
            return DownloadProblem::noSpace;
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_ACCESS_DENIED:
            return DownloadProblem::notWritable;
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED:
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_NAME_TOO_LONG:
        case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_TOO_LARGE:  // for the folder's file system
            return DownloadProblem::notWritten;
        default:
            return DownloadProblem::interrupted;
    }
}

Result<std::unique_ptr<DownloadKeeper>> DownloadKeeper::watch(ICoreWebView2* view, NotifyPage notifyPage) {
    ComPtr<ICoreWebView2_4> downloading;
    const HRESULT asked = view->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(downloading.GetAddressOf()));
    if (FAILED(asked) || !downloading) return fail(viewFailure(asked, "ICoreWebView2_4"));
    std::unique_ptr<DownloadKeeper> keeper(new DownloadKeeper(downloading, std::move(notifyPage)));
    const HRESULT added = downloading->add_DownloadStarting(
        handler<ICoreWebView2DownloadStartingEventHandler, ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs*>(
            IID_ICoreWebView2DownloadStartingEventHandler,
            [self = keeper.get()](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* arguments) {
                return self->onStarting(arguments);
            })
            .Get(),
        &keeper->startingToken_);
    if (FAILED(added)) return fail(viewFailure(added, "DownloadStarting"));
    return keeper;
}

DownloadKeeper::DownloadKeeper(ComPtr<ICoreWebView2_4> view, NotifyPage notifyPage)
    : view_(std::move(view)), notifyPage_(std::move(notifyPage)), alive_(std::make_shared<bool>(true)) {}

DownloadKeeper::~DownloadKeeper() {
    view_->remove_DownloadStarting(startingToken_);
    // A download cut off by the end of the window leaves no file behind.
    for (auto& [operation, tracked] : tracked_) {
        tracked.operation->remove_StateChanged(tracked.stateToken);
        tracked.operation->Cancel();
        std::error_code ignored;
        fs::remove(tracked.reserved, ignored);
    }
}

HRESULT DownloadKeeper::onStarting(ICoreWebView2DownloadStartingEventArgs* arguments) {
    ComPtr<ICoreWebView2DownloadOperation> operation;
    if (FAILED(arguments->get_DownloadOperation(&operation)) || !operation) return S_OK;
    // The view's own list of downloads never shows: the page reports on its files.
    arguments->put_Handled(TRUE);
    Tracked tracked;
    tracked.operation = operation;
    LPWSTR uri = nullptr;
    if (SUCCEEDED(operation->get_Uri(&uri))) tracked.requestUri = takeText(uri);
    LPWSTR proposed = nullptr;
    if (SUCCEEDED(arguments->get_ResultFilePath(&proposed)) && proposed != nullptr) {
        tracked.suggestedName = utf8FromPath(fs::path(proposed).filename());
        ::CoTaskMemFree(proposed);
    }

    auto folder = downloadFolder();
    auto reserved = folder ? reserveFreeFile(*folder, downloadFileName(tracked.suggestedName))
                           : Result<fs::path>(std::unexpected(folder.error()));
    if (!reserved) {
        arguments->put_Cancel(TRUE);
        const std::string reason = reserved.error().text();
        report(tracked.requestUri, tracked.suggestedName,
               [reason](const std::string& name) { return failedDetail(name, reason); });
        return S_OK;
    }
    tracked.reserved = *reserved;
    // The empty file is ours: the view writes over it.
    arguments->put_ResultFilePath(tracked.reserved.c_str());
    const HRESULT watched = operation->add_StateChanged(
        handler<ICoreWebView2StateChangedEventHandler, ICoreWebView2DownloadOperation*, IUnknown*>(
            IID_ICoreWebView2StateChangedEventHandler,
            [this](ICoreWebView2DownloadOperation* changed, IUnknown*) {
                onStateChanged(changed);
                return S_OK;
            })
            .Get(),
        &tracked.stateToken);
    if (FAILED(watched)) {
        // Unwatched, the page would never hear of it.
        arguments->put_Cancel(TRUE);
        std::error_code ignored;
        fs::remove(tracked.reserved, ignored);
        const std::string reason = downloadFailureText(DownloadProblem::interrupted, {});
        report(tracked.requestUri, tracked.suggestedName,
               [reason](const std::string& name) { return failedDetail(name, reason); });
        return S_OK;
    }
    tracked_.emplace(operation.Get(), std::move(tracked));
    return S_OK;
}

void DownloadKeeper::onStateChanged(ICoreWebView2DownloadOperation* operation) {
    const auto found = tracked_.find(operation);
    if (found == tracked_.end()) return;
    COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
    if (FAILED(operation->get_State(&state)) || state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return;
    Tracked tracked = std::move(found->second);
    tracked_.erase(found);
    tracked.operation->remove_StateChanged(tracked.stateToken);

    if (state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED) {
        fs::path saved = tracked.reserved;
        LPWSTR written = nullptr;
        if (SUCCEEDED(operation->get_ResultFilePath(&written)) && written != nullptr) {
            saved = fs::path(written);
            ::CoTaskMemFree(written);
        }
        report(tracked.requestUri, tracked.suggestedName,
               [saved](const std::string& name) { return savedDetail(name, saved); });
        return;
    }
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
    operation->get_InterruptReason(&reason);
    const std::string text = downloadFailureText(downloadProblemOfInterruptReason(reason), tracked.reserved.parent_path());
    std::error_code ignored;
    fs::remove(tracked.reserved, ignored);
    report(tracked.requestUri, tracked.suggestedName, [text](const std::string& name) { return failedDetail(name, text); });
}

void DownloadKeeper::report(const std::string& requestUri, const std::string& suggestedName,
                            std::function<std::string(const std::string& name)> detail) {
    const std::wstring lookup = win32::utf16FromUtf8(downloadNameLookupScript(requestUri));
    const auto tell = [alive = std::weak_ptr<bool>(alive_), this, suggestedName, detail](HRESULT outcome, LPCWSTR json) {
        if (alive.expired()) return S_OK;
        // The page may have moved on, taking its record; the view's name is the best left then.
        std::string name = suggestedName;
        if (SUCCEEDED(outcome) && json != nullptr) {
            if (auto recorded = jsonStringText(win32::utf8FromUtf16(json))) name = std::move(*recorded);
        }
        notifyPage_(pageBridge::downloadEvent, detail(name));
        return S_OK;
    };
    const HRESULT started = view_->ExecuteScript(
        lookup.c_str(), handler<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
                            IID_ICoreWebView2ExecuteScriptCompletedHandler, tell)
                            .Get());
    if (FAILED(started)) tell(started, nullptr);
}

}  // namespace folvento::platform::windows

namespace folvento::platform {

Result<std::filesystem::path> userDownloadFolder() { return windows::downloadFolder(); }

}  // namespace folvento::platform
