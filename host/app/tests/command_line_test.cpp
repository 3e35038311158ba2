/*
 * Pins the option words through a table of arguments with the mode each must give, and the exact
 * version text. The near misses, such as another letter case or a trailing space, must all open
 * the viewer, which shows that nothing is trimmed or folded.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace folvento {
namespace {

TEST(CommandLine, only_the_exact_option_words_are_options) {
    const struct {
        const char* argument;
        RunMode mode;
    } cases[] = {
        {"", RunMode::viewer},
        {"--help", RunMode::help},
        {"--version", RunMode::version},
        {"--registrar", RunMode::registerOpenWith},
        {"--quitar", RunMode::removeOpenWith},
        {"./--help", RunMode::viewer},  // a file that happens to be called "--help"
        {"--HELP", RunMode::viewer},    // case counts
        {"--help ", RunMode::viewer},
        {"-h", RunMode::viewer},
        {"--Registrar", RunMode::viewer},
    };
    // The argument is printed on failure, to tell which row broke.
    for (const auto& row : cases) EXPECT_EQ(runModeOf(row.argument), row.mode) << row.argument;
}

TEST(CommandLine, version_text_names_the_program_and_its_version) {
    EXPECT_EQ(versionText(), std::string("Folvento PDF ") + FOLVENTO_VERSION + "\n");
}

}  // namespace
}  // namespace folvento
