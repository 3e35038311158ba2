#pragma once
// Files the page downloads, saved as download_rules.h says. Left to itself
// WebKitGTK saves into $HOME and replaces a file of the same name.
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "platform/linux/gobject_ptr.h"

namespace folvento::platform::linux_gtk {

// The user's download folder (XDG), or ~/Downloads where none is configured;
// created when missing. A failure carries the reason the page shows.
Result<std::filesystem::path> downloadFolder();

class DownloadKeeper {
public:
    using NotifyPage = std::function<void(const std::string& eventName, const std::string& detailJson)>;

    // Before the view's first navigation, so that every document records the
    // names of the links it downloads.
    DownloadKeeper(WebKitWebContext* context, WebKitWebView* view, NotifyPage notifyPage);
    DownloadKeeper(const DownloadKeeper&) = delete;
    DownloadKeeper& operator=(const DownloadKeeper&) = delete;
    ~DownloadKeeper();

private:
    struct Tracked {
        std::string requestUri;
        std::string suggestedName;
        std::filesystem::path reserved;  // empty until a destination is set
        std::string failure;             // the reason the page is told, once known
        bool failed = false;
    };

    static void onStarted(WebKitWebContext* context, WebKitDownload* download, gpointer self);
    static gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer self);
    static void onFailed(WebKitDownload* download, GError* error, gpointer self);
    static void onFinished(WebKitDownload* download, gpointer self);
    void report(Tracked tracked);

    WebKitWebContext* context_;
    WebKitWebView* view_;
    NotifyPage notifyPage_;
    gulong startedId_ = 0;
    // Name look-ups still under way when the keeper goes find this expired.
    std::shared_ptr<bool> alive_;
    std::map<WebKitDownload*, Tracked> tracked_;  // each holds a reference to its download
};

}  // namespace folvento::platform::linux_gtk
