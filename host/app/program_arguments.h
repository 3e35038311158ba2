#pragma once
// The program's arguments as UTF-8, program name excluded. Windows hands the
// C runtime's argv through the ANSI code page, which loses characters of
// paths outside it, so there the UTF-16 command line is read instead.
#include <string>
#include <vector>

namespace folvento {

std::vector<std::string> programArguments(int argc, char** argv);

}  // namespace folvento
