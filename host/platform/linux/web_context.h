#pragma once
// The browser engine's context for the one window: its data kept under the
// given folder, no proxy, no remote inspector.
#include <webkit2/webkit2.h>

#include <filesystem>

#include "core/failure.h"
#include "platform/linux/gobject_ptr.h"

namespace folvento::platform::linux_gtk {

Result<GObjectPtr<WebKitWebContext>> createWebContext(const std::filesystem::path& userDataFolder);

}  // namespace folvento::platform::linux_gtk
