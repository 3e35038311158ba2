#pragma once
// The readable name of a shared copy, made from the name the page gives.
#include <string>
#include <string_view>

namespace folvento::clipboard {

// UTF-8 in and out. Drops the extension, turns every character other than a
// letter, a decimal digit, space, "-", "_" or "." into "_", keeps the first 50
// characters, trims spaces and dots from both ends; "Documento" when nothing
// is left. A byte that is not valid UTF-8 counts as one character that is
// not a letter.
std::string cleanShareName(std::string_view name);

// "Folvento - " + the cleaned name + ".pdf".
std::string copyFileName(std::string_view name);

}  // namespace folvento::clipboard
