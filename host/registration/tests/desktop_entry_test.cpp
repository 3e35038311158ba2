#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registration/desktop_entry.h"

namespace folvento::registration {
namespace {

struct ExecCase {
    std::string path;
    std::string written;  // as it appears after "Exec=" in the file
};

class ExecValueTest : public testing::TestWithParam<ExecCase> {};

TEST_P(ExecValueTest, quotesThePathForTheLauncher) { EXPECT_EQ(execValue(GetParam().path), GetParam().written); }

INSTANTIATE_TEST_SUITE_P(
    Paths, ExecValueTest,
    testing::Values(
        ExecCase{"/usr/bin/FolventoPDF", R"("/usr/bin/FolventoPDF" %f)"},
        ExecCase{"/opt/Mis programas/FolventoPDF", R"("/opt/Mis programas/FolventoPDF" %f)"},
        ExecCase{"/opt/Año ñ/FolventoPDF", R"("/opt/Año ñ/FolventoPDF" %f)"},
        // Characters a shell would read: quoted, and escaped where quotes do not protect them.
        ExecCase{R"(/opt/"x"/FolventoPDF)", R"("/opt/\\"x\\"/FolventoPDF" %f)"},
        ExecCase{"/opt/`x`/FolventoPDF", R"("/opt/\\`x\\`/FolventoPDF" %f)"},
        ExecCase{"/opt/$HOME/FolventoPDF", R"("/opt/\\$HOME/FolventoPDF" %f)"},
        ExecCase{"/opt/'x' & y;<z>|*?#()~/FolventoPDF", R"("/opt/'x' & y;<z>|*?#()~/FolventoPDF" %f)"},
        // A backslash is escaped for the launcher, and both are escaped for the key file.
        ExecCase{R"(/opt/a\b/FolventoPDF)", R"("/opt/a\\\\b/FolventoPDF" %f)"},
        // A percent sign would start a field code (such paths are refused by
        // desktopEntryText, but the encoding stays right).
        ExecCase{"/opt/100%/FolventoPDF", R"("/opt/100%%/FolventoPDF" %f)"},
        ExecCase{"/opt/%f/FolventoPDF", R"("/opt/%%f/FolventoPDF" %f)"}));

TEST(DesktopEntryText, offersTheProgramForPdfFilesOnly) {
    const auto text = desktopEntryText("/opt/Folvento PDF/FolventoPDF");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Folvento PDF\n"
              "Exec=\"/opt/Folvento PDF/FolventoPDF\" %f\n"
              "Icon=folventopdf\n"
              "MimeType=application/pdf;\n"
              "NoDisplay=true\n"
              "Terminal=false\n");
}

TEST(DesktopEntryText, refusesPathsAnEntryCannotCarry) {
    for (const std::string& path : std::vector<std::string>{"/opt/a\nExec=rm/FolventoPDF", std::string("/opt/a\0b", 8), "/opt/\t/FolventoPDF",
                                   "/opt/\x7F/FolventoPDF", "/opt/\xC3/FolventoPDF", "/opt/\xED\xA0\x80/FolventoPDF",
                                   "/opt/\xC0\xAF/FolventoPDF", "/opt/100%/FolventoPDF"}) {
        const auto text = desktopEntryText(path);
        ASSERT_FALSE(text) << path;
        EXPECT_EQ(text.error().text(),
                  "La ruta de FolventoPDF tiene caracteres que un acceso de escritorio no admite. "
                  "Mueve el programa a otra carpeta antes de registrar la aplicación.");
    }
}

}  // namespace
}  // namespace folvento::registration
