/*
 * Tests the quoting of Windows arguments in two ways, then the runs of reg.exe built on it. A
 * table pins the exact quoted text, and a splitter written out here takes a whole line apart again
 * to show that the arguments survive the round trip. The last tests compare the argument lists for
 * adding and removing, and two of them also as finished command lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registration/reg_exe_arguments.h"
#include "registration/windows_command_line.h"

namespace folvento::registration {
namespace {

struct QuotingCase {
    std::string argument;
    std::string quoted;
};

class WindowsQuotingTest : public testing::TestWithParam<QuotingCase> {};

TEST_P(WindowsQuotingTest, quotesByTheStandardRules) {
    EXPECT_EQ(quoteWindowsArgument(GetParam().argument), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, WindowsQuotingTest,
    testing::Values(
        QuotingCase{"", R"("")"},
        QuotingCase{"add", "add"},
        QuotingCase{"/f", "/f"},
        QuotingCase{"%1", "%1"},
        // Backslashes alone need nothing.
        QuotingCase{R"(HKCU\Software\Classes)", R"(HKCU\Software\Classes)"},
        QuotingCase{R"(\\server\share\)", R"(\\server\share\)"},
        QuotingCase{"Folvento PDF", R"("Folvento PDF")"},
        QuotingCase{"a\tb", "\"a\tb\""},
        QuotingCase{"a\nb", "\"a\nb\""},
        // Backslashes are doubled only before a quote or the closing quote.
        QuotingCase{R"(C:\Program Files\Folvento)", R"("C:\Program Files\Folvento")"},
        QuotingCase{R"(C:\my dir\)", R"("C:\my dir\\")"},
        QuotingCase{R"(C:\my dir\\)", R"("C:\my dir\\\\")"},
        QuotingCase{R"(a"b)", R"("a\"b")"},
        QuotingCase{R"(a\"b)", R"("a\\\"b")"},
        QuotingCase{R"(a\\"b)", R"("a\\\\\"b")"},
        QuotingCase{R"(")", R"("\"")"},
        QuotingCase{R"("%1")", R"("\"%1\"")"},
        QuotingCase{R"("C:\Program Files\FolventoPDF.exe" "%1")",
                    R"("\"C:\Program Files\FolventoPDF.exe\" \"%1\"")"}));

// The argument splitting of CommandLineToArgvW and the C runtime (2008 and
// later), for everything after the program name.
std::vector<std::string> splitWindowsArguments(std::string_view line) {
    std::vector<std::string> arguments;
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        // Blanks at the end of the line add no argument; an empty one arises only from a pair of
        // quotes.
        if (at >= line.size()) return arguments;
        std::string argument;
        bool quoted = false;
        while (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) {
            // The run of backslashes is counted first, because its meaning depends on the
            // character after it.
            std::size_t backslashes = 0;
            while (at < line.size() && line[at] == '\\') ++backslashes, ++at;
            if (at < line.size() && line[at] == '"') {
                // Before a quote, each pair stands for one backslash, and an odd one left over
                // makes the quote literal: three backslashes and a quote give one backslash and a
                // quote.
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    argument.push_back('"');
                } else if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
                    // Inside quotes, two quotes in a row give one literal quote and the quoting
                    // goes on. This step passes the first, the shared step below the second.
                    argument.push_back('"');
                    ++at;
                } else {
                    // A lone quote only switches the quoting and adds no character.
                    quoted = !quoted;
                }
                ++at;
            } else {
                argument.append(backslashes, '\\');
                // The run of backslashes may have ended at a blank or at the end of the line, so
                // both are checked again before a character is taken.
                if (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) argument.push_back(line[at++]);
            }
        }
        arguments.push_back(std::move(argument));
    }
}

TEST(WindowsCommandLine, splitsBackIntoTheSameArguments) {
    const std::vector<std::string> arguments = {
        "", "plain", "two words", R"(trailing\)", R"(trailing space\ )", R"(in "quotes")", R"(\")", R"(\\\")",
        R"(\\)", "tab\tinside", R"(C:\Program Files\Folvento PDF\FolventoPDF.exe)", "\"", "\"\"", "a\\\\\"b c",
        R"("C:\Program Files\FolventoPDF.exe" "%1")", "ñandú año", "", "last"};
    // Empty arguments stand first and next to last in the list, so that a lost one shifts the
    // others and fails the comparison.
    const std::string line = windowsCommandLine("reg.exe", arguments);
    ASSERT_TRUE(line.starts_with("reg.exe "));
    // The 8 characters dropped are "reg.exe ", as the splitter handles only what follows the
    // program name.
    EXPECT_EQ(splitWindowsArguments(std::string_view(line).substr(8)), arguments) << line;
}

TEST(RegExeRuns, addingWritesNameTypeAndOpenCommandInThatOrder) {
    const std::string key = R"(HKCU\Software\Classes\Applications\FolventoPDF.exe)";
    const std::string exe = R"(C:\Program Files\Folvento PDF\FolventoPDF.exe)";
    // The quotes around the path and %1 belong to the stored command, so that paths with spaces
    // reach the program as one argument.
    const std::vector<std::vector<std::string>> expected = {
        {"add", key, "/v", "FriendlyAppName", "/t", "REG_SZ", "/d", "Folvento PDF", "/f"},
        {"add", key + R"(\SupportedTypes)", "/v", ".pdf", "/t", "REG_SZ", "/d", "", "/f"},
        {"add", key + R"(\shell\open\command)", "/ve", "/t", "REG_SZ", "/d",
         R"("C:\Program Files\Folvento PDF\FolventoPDF.exe" "%1")", "/f"},
    };
    const auto runs = regExeRuns(Action::add, exe);
    EXPECT_EQ(runs, expected);

    // The empty value must appear as "", or /f would directly follow /d and be taken for its data.
    EXPECT_EQ(windowsCommandLine("reg.exe", runs[1]),
              R"(reg.exe add HKCU\Software\Classes\Applications\FolventoPDF.exe\SupportedTypes /v .pdf /t REG_SZ /d "" /f)");
    EXPECT_EQ(windowsCommandLine("reg.exe", runs[2]),
              R"(reg.exe add HKCU\Software\Classes\Applications\FolventoPDF.exe\shell\open\command /ve /t REG_SZ /d )"
              R"("\"C:\Program Files\Folvento PDF\FolventoPDF.exe\" \"%1\"" /f)");
}

TEST(RegExeRuns, removingDeletesTheKeyWithItsSubkeys) {
    const std::vector<std::vector<std::string>> expected = {
        {"delete", R"(HKCU\Software\Classes\Applications\FolventoPDF.exe)", "/f"}};
    // The path names another executable, yet the same key is deleted: removal does not depend on
    // where the program lies.
    EXPECT_EQ(regExeRuns(Action::remove, R"(C:\x\otro.exe)"), expected);
}

}  // namespace
}  // namespace folvento::registration
