/*
 * Builds the argument lists only; quoting them into a command line and running them is left to the
 * caller.
 */
#include "registration/reg_exe_arguments.h"

namespace folvento::registration {

std::string openCommandValue(std::string_view executablePath) {
    return "\"" + std::string(executablePath) + "\" \"%1\"";
}

std::vector<std::vector<std::string>> regExeRuns(Action action, std::string_view executablePath) {
    const std::string key(registryKey);
    // "/f" skips the confirmation that reg.exe would otherwise ask for. The path plays no part in
    // a removal, so it may be empty.
    if (action == Action::remove) return {{"delete", key, "/f"}};
    return {
        {"add", key, "/v", "FriendlyAppName", "/t", "REG_SZ", "/d", "Folvento PDF", "/f"},
        {"add", key + "\\SupportedTypes", "/v", ".pdf", "/t", "REG_SZ", "/d", "", "/f"},
        {"add", key + "\\shell\\open\\command", "/ve", "/t", "REG_SZ", "/d", openCommandValue(executablePath), "/f"},
    };
}

}  // namespace folvento::registration
