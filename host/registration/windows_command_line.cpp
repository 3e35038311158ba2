/*
 * Builds a command line by quoting each argument only where splitting would otherwise change it.
 * One pass holds backslashes back as a count until the next character decides how many are
 * written.
 */
#include "registration/windows_command_line.h"

namespace folvento::registration {

std::string quoteWindowsArgument(std::string_view argument) {
    if (argument.empty()) return "\"\"";
    // Backslashes are not in this set, so a path without blanks passes unchanged.
    if (argument.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(argument);

    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a double quote.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(2 * backslashes, '\\');  // before the closing quote
    quoted.push_back('"');
    return quoted;
}

std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& arguments) {
    std::string line(program);
    for (const std::string& argument : arguments) {
        line.push_back(' ');
        line += quoteWindowsArgument(argument);
    }
    return line;
}

}  // namespace folvento::registration
