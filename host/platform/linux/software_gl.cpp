#include "platform/linux/software_gl.h"

#include <glib.h>

namespace folvento::platform::linux_gtk {

namespace {

bool findRenderNode() {
    GDir* nodes = g_dir_open("/dev/dri", 0, nullptr);
    if (nodes == nullptr) return false;
    bool renderNode = false;
    while (const char* name = g_dir_read_name(nodes))
        if (g_str_has_prefix(name, "renderD")) renderNode = true;
    g_dir_close(nodes);
    return renderNode;
}

}  // namespace

// Asked several times while the window starts; the devices stay as they are.
bool hasRenderNode() {
    static const bool found = findRenderNode();
    return found;
}

bool glRendersInSoftware() {
    if (const char* forced = g_getenv("LIBGL_ALWAYS_SOFTWARE"); forced != nullptr && g_strcmp0(forced, "0") != 0)
        return true;
    return !hasRenderNode();
}

}  // namespace folvento::platform::linux_gtk
