/*
 * Writes and removes one PNG per compiled-in icon size in the user's hicolor theme. Both
 * directions walk the same image list and build their paths with the same helper, so a changed
 * size list or name would leave icons from earlier registrations behind.
 */
#include "registration/user_icons.h"

#include <string>

#include "core/private_folder.h"
#include "platform/window_icon_images.h"

namespace folvento::registration {
namespace {

std::filesystem::path iconPath(const std::filesystem::path& dataHome, int size) {
    const std::string sizeFolder = std::to_string(size) + "x" + std::to_string(size);
    return dataHome / "icons" / "hicolor" / sizeFolder / "apps" / (std::string(userIconName) + ".png");
}

}  // namespace

Status addUserIcons(const std::filesystem::path& dataHome, const FileWriter& write) {
    for (const auto& image : platform::windowIconImages()) {
        const auto target = iconPath(dataHome, image.size);
        FOLVENTO_TRY(makePrivateFolderTree(target.parent_path()));
        FOLVENTO_TRY(write(target, std::string_view(reinterpret_cast<const char*>(image.png.data()), image.png.size())));
    }
    return {};
}

void removeUserIcons(const std::filesystem::path& dataHome) {
    std::error_code ignored;
    // The error_code overload reports failures instead of throwing, so one file that cannot be
    // removed does not keep the others.
    for (const auto& image : platform::windowIconImages()) std::filesystem::remove(iconPath(dataHome, image.size), ignored);
}

}  // namespace folvento::registration
