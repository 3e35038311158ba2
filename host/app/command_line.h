#pragma once
// What one run of FolventoPDF does, chosen by its first argument alone.
#include <string>
#include <string_view>

namespace folvento {

enum class RunMode { viewer, registerOpenWith, removeOpenWith, help, version };

// Compared exactly, case included: anything else, "./--help" too, is the
// start file's path (or nothing, when empty).
RunMode runModeOf(std::string_view firstArgument);

// Printed on standard output by "--help" and "--version".
std::string helpText();
std::string versionText();

}  // namespace folvento
