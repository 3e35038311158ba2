/*
 * Runs a table of file names through the check on the executable's name and pins the texts shown
 * after adding and removing the registration. The rows for the Windows and the Linux name run on
 * whichever system builds the tests, since the required name is passed in as a parameter.
 */
#include <gtest/gtest.h>

#include <string>

#include "registration/desktop_entry.h"
#include "registration/reg_exe_arguments.h"
#include "registration/registration.h"

namespace folvento::registration {
namespace {

struct NameCase {
    std::string fileName;
    std::string_view required;
    bool accepted;
};

class ExecutableNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ExecutableNameTest, comparesWithoutLetterCase) {
    const NameCase& c = GetParam();
    const Status checked = checkExecutableName(c.fileName, c.required);
    EXPECT_EQ(checked.has_value(), c.accepted);
    // The error exists only for a refused name. Its text quotes the required name, not the file's
    // present one, so the user reads what to rename the file back to.
    if (!c.accepted) {
        EXPECT_EQ(checked.error().text(),
                  "Conserva el nombre " + std::string(c.required) + " antes de registrar la aplicación.");
    }
}

// Only letter case is free; the whole name has to match. A copy number, an added or missing
// extension and an empty name are therefore refused, and "FolventoPDF.exe" passes as the Windows
// name but fails as the Linux one.
INSTANTIATE_TEST_SUITE_P(
    Names, ExecutableNameTest,
    testing::Values(NameCase{"FolventoPDF.exe", windowsExecutableName, true},
                    NameCase{"folventopdf.EXE", windowsExecutableName, true},
                    NameCase{"FOLVENTOPDF.exe", windowsExecutableName, true},
                    NameCase{"FolventoPDF (1).exe", windowsExecutableName, false},
                    NameCase{"FolventoPDF.exe.bak", windowsExecutableName, false},
                    NameCase{"FolventoPDF", windowsExecutableName, false},
                    NameCase{"", windowsExecutableName, false},
                    NameCase{"FolventoPDF", linuxExecutableName, true},
                    NameCase{"folventopdf", linuxExecutableName, true},
                    NameCase{"FolventoPDF.exe", linuxExecutableName, false},
                    NameCase{"FolventoPDF-2", linuxExecutableName, false}));

TEST(RegistrationTexts, areTheFixedSuccessMessages) {
    EXPECT_EQ(successText(Action::add),
              "Folvento PDF está registrado para tu usuario. Busca la aplicación en «Abrir con» al pulsar sobre un PDF.");
    EXPECT_EQ(successText(Action::remove), "Se ha retirado el registro de Folvento PDF.");
}

}  // namespace
}  // namespace folvento::registration
