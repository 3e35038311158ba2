#pragma once
// The program's icon in the user's own icon theme, under the per-user
// entry's name, so that Open-with lists show it for a copy run from a folder.
#include <filesystem>
#include <functional>
#include <string_view>

#include "core/failure.h"

namespace folvento::registration {

inline constexpr std::string_view userIconName = "folventopdf";

using FileWriter = std::function<Status(const std::filesystem::path& target, std::string_view contents)>;

// icons/hicolor/<N>x<N>/apps/folventopdf.png under `dataHome`, one per size
// compiled into the executable, each written by `write`.
Status addUserIcons(const std::filesystem::path& dataHome, const FileWriter& write);

// Removes those files; missing ones are no failure.
void removeUserIcons(const std::filesystem::path& dataHome);

}  // namespace folvento::registration
