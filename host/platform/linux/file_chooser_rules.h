#pragma once
// What the open dialog of an <input type=file> says and offers, from the
// MIME types in the input's accept list. GTK-free.
#include <string>
#include <string_view>
#include <vector>

namespace folvento::platform::linux_gtk {

struct ChooserWording {
    std::string title;
    std::string filterName;             // the first filter, chosen at start; empty: no filter
    std::vector<std::string> patterns;  // file-name patterns beside the MIME types
};

// The pages accept PDFs, or images; anything else gets a neutral wording.
ChooserWording chooserWording(const std::vector<std::string>& mimeTypes, bool multiple);

// The choice that always follows the first filter.
inline constexpr std::string_view allFilesFilterName = "Todos los archivos";

}  // namespace folvento::platform::linux_gtk
