#include <gtest/gtest.h>

#include <string>

#include "clipboard/share_name.h"

namespace folvento::clipboard {
namespace {

struct NameCase {
    std::string given;
    std::string fileName;
};

class CopyFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(CopyFileNameTest, cleansTheGivenName) { EXPECT_EQ(copyFileName(GetParam().given), GetParam().fileName); }

std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Names, CopyFileNameTest,
    testing::Values(
        // A slash is not kept.
        NameCase{"Factura 03/2024.pdf", "Folvento - Factura 03_2024.pdf"},
        // Accented letters stay; each punctuation mark becomes one "_".
        NameCase{"Año 2024: ¿pagado?.pdf", "Folvento - Año 2024_ _pagado_.pdf"},
        // Nothing left: the fallback name.
        NameCase{".pdf", "Folvento - Documento.pdf"},
        NameCase{"   .pdf", "Folvento - Documento.pdf"},
        NameCase{"", "Folvento - Documento.pdf"},
        NameCase{"...", "Folvento - Documento.pdf"},
        // Other punctuation does not vanish.
        NameCase{"!!!.pdf", "Folvento - ___.pdf"},
        // Only the last extension goes.
        NameCase{"informe.final.pdf", "Folvento - informe.final.pdf"},
        NameCase{"notas", "Folvento - notas.pdf"},
        NameCase{"archivo.", "Folvento - archivo.pdf"},
        // A dot before the last slash or backslash is no extension.
        NameCase{"carpeta.v2/archivo", "Folvento - carpeta.v2_archivo.pdf"},
        NameCase{"carpeta.v2\\archivo", "Folvento - carpeta.v2_archivo.pdf"},
        NameCase{"a\\b.c", "Folvento - a_b.pdf"},
        // Kept punctuation, and only spaces and dots are trimmed.
        NameCase{" -_a b.c_- .txt", "Folvento - -_a b.c_-.pdf"},
        NameCase{"..x..pdf", "Folvento - x.pdf"},
        // Control characters, tabs and a no-break space are not kept.
        NameCase{"a\tb\nc\xC2\xA0" "d", "Folvento - a_b_c_d.pdf"},
        // Other scripts keep their letters and their decimal digits.
        NameCase{"Αθήνα 2024.pdf", "Folvento - Αθήνα 2024.pdf"},
        NameCase{"Счёт №5.pdf", "Folvento - Счёт _5.pdf"},
        NameCase{"发票二〇二四年.pdf", "Folvento - 发票二_二四年.pdf"},
        NameCase{"رقم ٣٤.pdf", "Folvento - رقم ٣٤.pdf"},
        NameCase{"क्रम ३.pdf", "Folvento - क_रम ३.pdf"},
        // Characters outside the basic plane: a letter stays, an emoji is one "_".
        NameCase{"\xF0\x9D\x90\x80\xF0\x9F\x98\x80.pdf", "Folvento - \xF0\x9D\x90\x80_.pdf"},
        // Bytes that are not UTF-8 (a lone continuation, a truncated sequence,
        // an overlong slash, an encoded surrogate) are one "_" each.
        NameCase{"a\x80" "b\xC3", "Folvento - a_b_.pdf"},
        NameCase{"\xC0\xAF" "x", "Folvento - __x.pdf"},
        NameCase{"\xED\xA0\x80", "Folvento - ___.pdf"},
        // 60 letters keep their first 50, counted in characters, not bytes.
        NameCase{repeated("a", 60) + ".pdf", "Folvento - " + repeated("a", 50) + ".pdf"},
        NameCase{repeated("ñ", 60), "Folvento - " + repeated("ñ", 50) + ".pdf"},
        // The 50th character is a space: it goes in the trim.
        NameCase{repeated("b", 49) + " cdef.pdf", "Folvento - " + repeated("b", 49) + ".pdf"},
        // Characters past the 50th never count, even when they would be trimmed.
        NameCase{repeated(" ", 50) + "abc", "Folvento - Documento.pdf"}));

}  // namespace
}  // namespace folvento::clipboard
