/*
 * Sorts the accepted types into none, all PDF, all images or anything else, and returns the title,
 * filter name and patterns of the first group that fits.
 */
#include "platform/linux/file_chooser_rules.h"

#include <algorithm>

namespace folvento::platform::linux_gtk {
namespace {

const struct {
    const char* pdfTitle = "Abrir PDF";
    const char* pdfFilter = "Documentos PDF";
    const char* imageTitle = "Elegir imagen";
    const char* imagesTitle = "Elegir imágenes";
    const char* imageFilter = "Imágenes";
    const char* otherTitle = "Abrir archivo";
    const char* othersTitle = "Abrir archivos";
    const char* otherFilter = "Archivos admitidos";
} TEXT;

bool isImageType(const std::string& type) { return type.starts_with("image/"); }

}  // namespace

ChooserWording chooserWording(const std::vector<std::string>& mimeTypes, bool multiple) {
    // Must come first: all_of is true for an empty list, which would otherwise be worded as PDF.
    if (mimeTypes.empty()) return {multiple ? TEXT.othersTitle : TEXT.otherTitle, "", {}};
    // `multiple` does not change the PDF title.
    if (std::ranges::all_of(mimeTypes, [](const std::string& type) { return type == "application/pdf"; }))
        // GTK's patterns are case-sensitive; "INFORME.PDF" is a PDF too. The
        // pattern also covers systems without a MIME database.
        return {TEXT.pdfTitle, TEXT.pdfFilter, {"*.[pP][dD][fF]"}};
    if (std::ranges::all_of(mimeTypes, isImageType))
        return {multiple ? TEXT.imagesTitle : TEXT.imageTitle, TEXT.imageFilter, {}};
    // Mixed lists end here, such as application/pdf with image/png.
    return {multiple ? TEXT.othersTitle : TEXT.otherTitle, TEXT.otherFilter, {}};
}

}  // namespace folvento::platform::linux_gtk
