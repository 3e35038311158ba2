#pragma once
// Files the page downloads, saved as download_rules.h says: WebView2's
// DownloadStarting is given the reserved file as its result path, and its
// own download list stays hidden.
#include <WebView2.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/failure.h"
#include "platform/download_failure.h"
#include "platform/windows/com_handler.h"

namespace folvento::platform::windows {

// The user's Downloads folder (the known folder, wherever the user moved
// it), created when missing. A failure carries the reason the page shows.
Result<std::filesystem::path> downloadFolder();

DownloadProblem downloadProblemOfInterruptReason(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason);

class DownloadKeeper {
public:
    using NotifyPage = std::function<void(const std::string& eventName, const std::string& detailJson)>;

    // The view must offer ICoreWebView2_4 (every runtime since 2021 does).
    static Result<std::unique_ptr<DownloadKeeper>> watch(ICoreWebView2* view, NotifyPage notifyPage);
    DownloadKeeper(const DownloadKeeper&) = delete;
    DownloadKeeper& operator=(const DownloadKeeper&) = delete;
    ~DownloadKeeper();

private:
    struct Tracked {
        ComPtr<ICoreWebView2DownloadOperation> operation;
        EventRegistrationToken stateToken{};
        std::string requestUri;
        std::string suggestedName;
        std::filesystem::path reserved;
    };

    DownloadKeeper(ComPtr<ICoreWebView2_4> view, NotifyPage notifyPage);
    HRESULT onStarting(ICoreWebView2DownloadStartingEventArgs* arguments);
    void onStateChanged(ICoreWebView2DownloadOperation* operation);
    // Asks the page for the link's own name, then tells it.
    void report(const std::string& requestUri, const std::string& suggestedName,
                std::function<std::string(const std::string& name)> detail);

    ComPtr<ICoreWebView2_4> view_;
    NotifyPage notifyPage_;
    EventRegistrationToken startingToken_{};
    // Name look-ups still under way when the keeper goes find this expired.
    std::shared_ptr<bool> alive_;
    std::map<ICoreWebView2DownloadOperation*, Tracked> tracked_;
};

}  // namespace folvento::platform::windows
