// The download rules every backend saves by, on Linux and under Wine: the
// names chosen, the exclusive reservation and the page's event details.
#include "platform/download_rules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/path_text.h"
#include "platform/tests/temporary_folder.h"

namespace folvento::platform {
namespace {

namespace fs = std::filesystem;

TEST(DownloadFileName, KeepsOrdinaryNamesAndMakesTheOthersSafe) {
    struct Case {
        std::string suggested;
        std::string name;
    };
    const Case cases[] = {
        {"x.docx", "x.docx"},
        {"Año 2024 - tabla.xlsx", "Año 2024 - tabla.xlsx"},
        {"../../.bashrc", "_.._.bashrc"},         // no folder is ever left or named
        {"carpeta/informe.pdf", "carpeta_informe.pdf"},
        {"..oculto.pdf", "oculto.pdf"},           // a leading dot would hide the file
        {"  espacios .pdf  ", "espacios .pdf"},
        {"línea\nnueva\t.pdf", "línea_nueva_.pdf"},  // controls cannot reach a listing
        {"", "Documento"},
        {"...", "Documento"},
        {" . ", "Documento"},
        {"a\xff" "b.pdf", "a\xef\xbf\xbd" "b.pdf"},  // not UTF-8: the byte becomes U+FFFD
    };
    for (const auto& testCase : cases) EXPECT_EQ(downloadFileName(testCase.suggested), testCase.name) << testCase.suggested;
}

TEST(DownloadFileName, CutsLongNamesAtACharacterAndKeepsTheExtension) {
    std::string stem;
    for (int i = 0; i < 150; ++i) stem += "ñ";  // 300 bytes
    const std::string name = downloadFileName(stem + ".docx");
    // 195 bytes are left for the stem; the 98th "ñ" would not fit whole.
    std::string kept;
    for (int i = 0; i < 97; ++i) kept += "ñ";
    EXPECT_EQ(name, kept + ".docx");

    const std::string noExtension = downloadFileName(std::string(300, 'a'));
    EXPECT_EQ(noExtension, std::string(200, 'a'));
}

TEST(NumberedFileName, NumbersBeforeTheExtension) {
    EXPECT_EQ(numberedFileName("x.pdf", 0), "x.pdf");
    EXPECT_EQ(numberedFileName("x.pdf", 1), "x (1).pdf");
    EXPECT_EQ(numberedFileName("x.tar.gz", 2), "x.tar (2).gz");
    EXPECT_EQ(numberedFileName("notas", 3), "notas (3)");
    EXPECT_EQ(numberedFileName(".pdf", 1), ".pdf (1)");  // a leading dot starts no extension
}

TEST(ReserveFreeFile, NeverTakesAnExistingName) {
    const TemporaryFolder folder;
    std::ofstream(folder.path() / "x.pdf") << "anterior";
    std::ofstream(folder.path() / "x (2).pdf") << "anterior";

    const auto first = reserveFreeFile(folder.path(), "x.pdf");
    ASSERT_TRUE(first.has_value()) << first.error().text();
    EXPECT_EQ(*first, folder.path() / "x (1).pdf");
    EXPECT_EQ(fs::file_size(*first), 0u);

    const auto second = reserveFreeFile(folder.path(), "x.pdf");
    ASSERT_TRUE(second.has_value()) << second.error().text();
    EXPECT_EQ(*second, folder.path() / "x (3).pdf");

    std::ifstream kept(folder.path() / "x.pdf");
    std::string content;
    kept >> content;
    EXPECT_EQ(content, "anterior");
}

TEST(ReserveFreeFile, AFolderOfTheNameCountsAsTakenAndNamesKeepTheirCharacters) {
    const TemporaryFolder folder;
    const fs::path taken = folder.path() / pathFromUtf8("Año € 中.pdf");
    fs::create_directory(taken);
    const auto reserved = reserveFreeFile(folder.path(), "Año € 中.pdf");
    ASSERT_TRUE(reserved.has_value()) << reserved.error().text();
    EXPECT_EQ(utf8FromPath(reserved->filename()), "Año € 中 (1).pdf");
    EXPECT_TRUE(fs::is_regular_file(*reserved));
    EXPECT_TRUE(fs::is_directory(taken));
}

TEST(ReserveFreeFile, AMissingFolderIsNamedInTheUsersWords) {
    const TemporaryFolder folder;
    const auto reserved = reserveFreeFile(folder.path() / "no-existe", "x.pdf");
    ASSERT_FALSE(reserved.has_value());
    EXPECT_EQ(reserved.error().text(),
              "No se pudo crear el archivo en «" + utf8FromPath(folder.path() / "no-existe") + "».");
}

TEST(DownloadDetails, AreJsonThePageCanParse) {
    EXPECT_EQ(savedDetail("a \"b\".pdf", pathFromUtf8("/home/ana/Downloads/a \"b\" ñ.pdf")),
              R"({"name":"a \"b\".pdf","path":"/home/ana/Downloads/a \"b\" ñ.pdf"})");
    EXPECT_EQ(failedDetail("x.pdf", ""), R"({"name":"x.pdf","error":""})");
    EXPECT_EQ(failedDetail("x.pdf", "Disco lleno"), R"({"name":"x.pdf","error":"Disco lleno"})");
}

}  // namespace
}  // namespace folvento::platform
