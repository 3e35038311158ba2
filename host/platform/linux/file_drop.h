#pragma once
// Files dropped onto the view from other programs. WebKitGTK hands the page a
// drop event with an empty file list, so the host reads the drag's URI list
// itself; drags that start inside the page are left entirely to WebKit.
#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/browser_window.h"
#include "platform/linux/gobject_ptr.h"

namespace folvento::platform::linux_gtk {

// The local path of the first file: URI of this machine in `uris`; other
// schemes, other hosts and undecodable URIs are passed over.
std::optional<std::filesystem::path> firstLocalFile(const std::vector<std::string>& uris);

class FileDropCatcher {
public:
    explicit FileDropCatcher(GtkWidget* view);
    FileDropCatcher(const FileDropCatcher&) = delete;
    FileDropCatcher& operator=(const FileDropCatcher&) = delete;
    ~FileDropCatcher();

    void setHandler(FileDropHandler handler) { handler_ = std::move(handler); }

private:
    static void onDataReceived(GtkWidget* view, GdkDragContext* drag, gint x, gint y, GtkSelectionData* data,
                               guint info, guint time, gpointer self);
    static gboolean onDrop(GtkWidget* view, GdkDragContext* drag, gint x, gint y, guint time, gpointer self);
    static gboolean deliver(gpointer self);

    GtkWidget* view_;
    gulong dataReceivedId_ = 0;
    gulong dropId_ = 0;
    // WebKit asks for the drag's data when the pointer enters; the file
    // offered by that drag is kept until it is dropped or another drag comes.
    GObjectPtr<GdkDragContext> offeringDrag_;
    std::optional<std::filesystem::path> offeredFile_;
    std::optional<std::filesystem::path> droppedFile_;
    guint deliveryId_ = 0;
    FileDropHandler handler_;
};

}  // namespace folvento::platform::linux_gtk
