#pragma once
// The per-user Open-with registration ("--registrar" / "--quitar"): offers
// the program in the system's Open-with list of PDF files, or withdraws it.
// Windows writes it into the user's registry with reg.exe; Linux writes a
// desktop entry into the user's applications folder.
#include <string>
#include <string_view>

#include "core/failure.h"

namespace folvento::registration {

enum class Action { add, remove };

// Adding refuses an executable that has been renamed, so that the entry
// always names the program it was made from; removing works whatever the
// executable is called.
Status registerOpenWith(Action action);

// What the entry point shows after a successful run.
std::string_view successText(Action action);

// `fileName` is the last element of the executable's path; letter case aside,
// it must be `requiredName`.
Status checkExecutableName(std::string_view fileName, std::string_view requiredName);

}  // namespace folvento::registration
