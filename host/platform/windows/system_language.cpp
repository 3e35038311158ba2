#include "platform/system_language.h"

#include <clocale>

namespace folvento::platform {

// Windows writes its own texts (message box buttons, system error messages)
// in the display language the user chose; the browser view, once there is
// one on Windows, is asked for Spanish by its own backend.
void useSpanishTexts() { std::setlocale(LC_ALL, ""); }

}  // namespace folvento::platform
