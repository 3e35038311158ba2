/*
 * Copies argv from index 1; an argc of 0 or 1 gives an empty list.
 */
#include "app/program_arguments.h"

namespace folvento {

std::vector<std::string> programArguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

}  // namespace folvento
