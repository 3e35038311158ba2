#pragma once
// Files the page downloads. Left to itself WebKitGTK saves into $HOME and
// replaces a file of the same name; here every download goes to the user's
// download folder under a name no other file has, and the page is told where
// it went, since the window shows no download list.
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

// A file name made from the name WebKit suggests: no slash, no leading dots
// or spaces, at most 200 bytes (whole UTF-8 characters, extension kept), and
// "Documento" when nothing is left.
std::string downloadFileName(std::string_view suggested);

// "x.pdf" for 0, "x (1).pdf" for 1, …; a leading dot never starts an extension.
std::string numberedFileName(const std::string& name, int number);

// The first of the numbered names that did not exist yet, created empty in
// `folder` (O_CREAT | O_EXCL), so that no other download can take it. A
// failure carries the reason the page shows (download_failure.h).
Result<std::filesystem::path> reserveFreeFile(const std::filesystem::path& folder, const std::string& name);

// The user's download folder (XDG), or ~/Downloads where none is configured;
// created when missing. A failure carries the reason the page shows.
Result<std::filesystem::path> downloadFolder();

// Event details for the page: {name, path} once saved, {name, error} when not.
std::string savedDetail(const std::string& name, const std::filesystem::path& path);
std::string failedDetail(const std::string& name, const std::string& reason);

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
