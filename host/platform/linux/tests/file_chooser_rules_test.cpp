/*
 * Checks how a page's accept list becomes the title, filter name and patterns of a file chooser.
 * The first test compares the wording for lists of PDFs, images, a mixture and nothing; the second
 * runs the resulting pattern through fnmatch instead of comparing its text, so the pattern may be
 * spelled in another way as long as it matches the same names.
 */
#include "platform/linux/file_chooser_rules.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

namespace folvento::platform::linux_gtk {
namespace {

// The multiple flag changes the title for images and for an empty list, but not for PDFs. A mixed
// list falls back to the general wording.
TEST(FileChooserRules, wording_follows_what_the_input_accepts) {
    const struct {
        std::vector<std::string> types;
        bool multiple;
        const char* title;
        const char* filter;
    } cases[] = {
        {{"application/pdf"}, false, "Abrir PDF", "Documentos PDF"},
        {{"application/pdf"}, true, "Abrir PDF", "Documentos PDF"},
        {{"image/jpeg", "image/png"}, true, "Elegir imágenes", "Imágenes"},
        {{"image/*"}, false, "Elegir imagen", "Imágenes"},
        {{"application/pdf", "image/png"}, false, "Abrir archivo", "Archivos admitidos"},
        // No accept list: nothing to filter by, only "all files".
        {{}, false, "Abrir archivo", ""},
        {{}, true, "Abrir archivos", ""},
    };
    for (const auto& row : cases) {
        const ChooserWording wording = chooserWording(row.types, row.multiple);
        EXPECT_EQ(wording.title, row.title);
        EXPECT_EQ(wording.filterName, row.filter);
    }
}

TEST(FileChooserRules, pdf_filter_matches_the_extension_in_any_letter_case) {
    const auto wording = chooserWording({"application/pdf"}, false);
    // The assertion stops the test here if the list is empty, before the first element is read.
    ASSERT_EQ(wording.patterns.size(), 1u);
    // GTK's file filters read patterns the way fnmatch does, classes included.
    const char* pattern = wording.patterns[0].c_str();
    for (const char* name : {"informe.pdf", "INFORME.PDF", "Informe.Pdf"}) EXPECT_EQ(fnmatch(pattern, name, 0), 0) << name;
    // fnmatch returns 0 for a match, and the pattern has to cover the whole name. So
    // "informe.pdf.txt" fails although it contains the extension, and "pdf" fails for want of the
    // dot.
    for (const char* name : {"informe.pdf.txt", "informe.docx", "pdf"}) EXPECT_NE(fnmatch(pattern, name, 0), 0) << name;
}

}  // namespace
}  // namespace folvento::platform::linux_gtk
