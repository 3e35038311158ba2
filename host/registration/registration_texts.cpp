/*
 * Supplies the texts for a successful run and compares the executable's name with the required
 * one, ignoring ASCII case.
 */
#include <algorithm>
#include <string>

#include "registration/registration.h"

namespace folvento::registration {
namespace {

// Does not depend on the locale, and leaves bytes outside A to Z, such as those of UTF-8
// sequences, unchanged.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view successText(Action action) {
    if (action == Action::remove) return "Se ha retirado el registro de Folvento PDF.";
    return "Folvento PDF está registrado para tu usuario. Busca la aplicación en «Abrir con» al pulsar sobre un PDF.";
}

Status checkExecutableName(std::string_view fileName, std::string_view requiredName) {
    // The required names are ASCII, so ASCII case folding is the whole comparison.
    const bool same = std::ranges::equal(fileName, requiredName,
                                         [](char a, char b) { return asciiLower(a) == asciiLower(b); });
    // The lengths must match too: "folventopdf" passes for "FolventoPDF", while "FolventoPDF-1"
    // does not.
    if (same) return {};
    return fail("Conserva el nombre " + std::string(requiredName) + " antes de registrar la aplicación.");
}

}  // namespace folvento::registration
