#pragma once
// The reg.exe runs of the Windows registration, as argument lists (each run
// is started with windowsCommandLine("reg.exe", arguments)).
#include <string>
#include <string_view>
#include <vector>

#include "registration/registration.h"

namespace folvento::registration {

inline constexpr std::string_view windowsExecutableName = "FolventoPDF.exe";
inline constexpr std::string_view registryKey = "HKCU\\Software\\Classes\\Applications\\FolventoPDF.exe";

// Adding: the program's name, ".pdf" as a supported type, and the open
// command; removing: the key with its subkeys. In the order they must run.
std::vector<std::vector<std::string>> regExeRuns(Action action, std::string_view executablePath);

// The open command: the quoted executable path, then "%1" quoted, so that a
// chosen PDF's path with spaces arrives as one argument.
std::string openCommandValue(std::string_view executablePath);

}  // namespace folvento::registration
