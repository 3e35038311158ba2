#pragma once
// Quoting for the Windows command line, so that a program that splits its
// command line the standard way (CommandLineToArgvW, the C runtime) gets back
// exactly the arguments given. Pure text work, built and tested everywhere.
#include <string>
#include <string_view>
#include <vector>

namespace folvento::registration {

// An argument with a space, tab, newline, vertical tab or double quote is
// enclosed in double quotes; inside, each double quote gets a backslash and
// the backslashes right before a double quote or the closing quote are
// doubled. Other backslashes stay single. An empty argument becomes "".
std::string quoteWindowsArgument(std::string_view argument);

// The program name followed by its quoted arguments, separated by spaces.
// The program name must be a plain name (no spaces or quotes), which is
// parsed by different rules.
std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& arguments);

}  // namespace folvento::registration
