/*
 * Splits the process's own command line, ignoring the parameters, and converts what follows the
 * program name to UTF-8. A failed split gives an empty list, the same as no arguments.
 */
#include <windows.h>

#include <shellapi.h>

#include "app/program_arguments.h"
#include "core/cleanup.h"
#include "core/win32_text.h"

namespace folvento {

std::vector<std::string> programArguments(int, char**) {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (arguments == nullptr) return {};
    ScopedCleanup release([arguments] { ::LocalFree(arguments); });
    std::vector<std::string> texts;
    for (int index = 1; index < count; ++index) texts.push_back(win32::utf8FromUtf16(arguments[index]));
    return texts;
}

}  // namespace folvento
