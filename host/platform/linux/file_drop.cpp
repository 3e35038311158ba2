#include "platform/linux/file_drop.h"

#include <cstring>

namespace folvento::platform::linux_gtk {

namespace {

bool namesThisMachine(const char* hostname) {
    return hostname == nullptr || hostname[0] == '\0' || std::strcmp(hostname, "localhost") == 0 ||
           std::strcmp(hostname, g_get_host_name()) == 0;
}

}  // namespace

std::optional<std::filesystem::path> firstLocalFile(const std::vector<std::string>& uris) {
    for (const auto& uri : uris) {
        if (!g_str_has_prefix(uri.c_str(), "file:")) continue;
        gchar* hostname = nullptr;
        GCharPtr path(g_filename_from_uri(uri.c_str(), &hostname, nullptr));
        GCharPtr ownedHostname(hostname);
        if (path && namesThisMachine(hostname)) return std::filesystem::path(path.get());
    }
    return std::nullopt;
}

FileDropCatcher::FileDropCatcher(GtkWidget* view) : view_(view) {
    // Connected handlers run before WebKit's own class handlers, which still
    // run afterwards: the page's drag and drop is untouched.
    dataReceivedId_ = g_signal_connect(view, "drag-data-received", G_CALLBACK(onDataReceived), this);
    dropId_ = g_signal_connect(view, "drag-drop", G_CALLBACK(onDrop), this);
}

FileDropCatcher::~FileDropCatcher() {
    if (deliveryId_ != 0) g_source_remove(deliveryId_);
    // Destroying the view has already dropped its handlers.
    for (const gulong id : {dataReceivedId_, dropId_}) {
        if (g_signal_handler_is_connected(view_, id)) g_signal_handler_disconnect(view_, id);
    }
}

void FileDropCatcher::onDataReceived(GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint,
                                     guint, gpointer selfPointer) {
    auto& self = *static_cast<FileDropCatcher*>(selfPointer);
    if (self.offeringDrag_.get() != drag) {
        self.offeringDrag_.reset(GDK_DRAG_CONTEXT(g_object_ref(drag)));
        self.offeredFile_.reset();
    }
    if (gtk_selection_data_get_target(data) != gdk_atom_intern_static_string("text/uri-list")) return;
    GStrvPtr uris(gtk_selection_data_get_uris(data));
    if (!uris) return;
    std::vector<std::string> list;
    for (gchar** uri = uris.get(); *uri != nullptr; ++uri) list.emplace_back(*uri);
    self.offeredFile_ = firstLocalFile(list);
}

gboolean FileDropCatcher::onDrop(GtkWidget*, GdkDragContext* drag, gint, gint, guint, gpointer selfPointer) {
    auto& self = *static_cast<FileDropCatcher*>(selfPointer);
    // A drag that started in this process (text or an image of the page) is the page's own.
    const bool fromOutside = gtk_drag_get_source_widget(drag) == nullptr;
    if (fromOutside && self.offeringDrag_.get() == drag && self.offeredFile_ && self.handler_) {
        self.droppedFile_ = std::move(self.offeredFile_);
        // After the drop has finished, so the handler never runs inside the drag protocol.
        if (self.deliveryId_ == 0) self.deliveryId_ = g_idle_add(deliver, &self);
    }
    self.offeringDrag_.reset();
    self.offeredFile_.reset();
    return FALSE;
}

gboolean FileDropCatcher::deliver(gpointer selfPointer) {
    auto& self = *static_cast<FileDropCatcher*>(selfPointer);
    self.deliveryId_ = 0;
    auto file = std::move(self.droppedFile_);
    self.droppedFile_.reset();
    if (file && self.handler_) self.handler_(*file);
    return G_SOURCE_REMOVE;
}

}  // namespace folvento::platform::linux_gtk
