#pragma once
// Which characters survive in the name of a shared copy: letters and decimal
// digits of every script, classified from a table generated from the Unicode
// data, so that the result is the same on every platform and needs no locale.
namespace folvento::clipboard {

// General categories Lu, Ll, Lt, Lm, Lo (letters) and Nd (decimal digits).
bool isLetterOrDecimalDigit(char32_t codePoint);

}  // namespace folvento::clipboard
