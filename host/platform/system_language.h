#pragma once
// The program speaks Spanish whatever language the system is set to, and so
// do the texts the system writes for it: file errors, the toolkit's buttons
// and dialogs, and the browser view's own controls (file and date fields,
// form messages).
namespace folvento::platform {

// First thing in main, before any other thread runs: takes the C library's
// locale from the environment, then asks for Spanish texts. Programs the
// viewer hands a link to still get the user's own language.
void useSpanishTexts();

}  // namespace folvento::platform
