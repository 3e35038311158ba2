/*
 * Carries out the registration by running reg.exe once for each argument list and waiting for it
 * to finish. For an add, the running executable's path is read, converted to UTF-8 and its file
 * name checked before the first run, so a renamed program leaves the registry untouched. A removal
 * skips those steps. Failed Windows calls and non-zero exit codes both come back as a failed
 * Status, and the first one ends the sequence.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "core/cleanup.h"
#include "core/win32_text.h"
#include "registration/reg_exe_arguments.h"
#include "registration/registration.h"
#include "registration/windows_command_line.h"

namespace folvento::registration {
namespace {

Result<std::wstring> runningExecutable() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return fail(win32::lastFailure("GetModuleFileName"));
        // A result shorter than the buffer is complete. A path that was cut short returns the full
        // buffer size, so equality means another try, with 260 characters growing to 520.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // cut short: try a larger buffer
    }
}

// reg.exe is taken from the system folder, never from the search path, whose
// first entries (the program's own folder, the current folder) anyone who can
// write there could fill with a program of the same name.
Result<std::wstring> regExePath() {
    std::wstring folder(MAX_PATH, L'\0');
    const UINT length = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length == 0 || length >= folder.size()) return fail(win32::lastFailure("GetSystemDirectory"));
    folder.resize(length);
    return folder + L"\\reg.exe";
}

Status runRegExe(const std::wstring& program, const std::vector<std::string>& arguments) {
    // The child can use the null device for its standard streams only if the handle is inheritable
    // and CreateProcessW is told to pass handles on (its TRUE argument).
    SECURITY_ATTRIBUTES inheritable{.nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = nullptr,
                                    .bInheritHandle = TRUE};
    HANDLE nullDevice = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inheritable, OPEN_EXISTING, 0, nullptr);
    if (nullDevice == INVALID_HANDLE_VALUE) return fail(win32::lastFailure("NUL"));
    ScopedCleanup closeNull([nullDevice] { ::CloseHandle(nullDevice); });

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nullDevice;
    // CreateProcessW may write into the command line buffer.
    std::wstring commandLine = win32::utf16FromUtf8(windowsCommandLine("reg.exe", arguments));
    PROCESS_INFORMATION process{};
    // Passing the full path as the application name means no search takes place; the "reg.exe" in
    // the command line is just the child's first argument.
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                          nullptr, &startup, &process))
        return fail(win32::lastFailure("reg.exe"));
    ::CloseHandle(process.hThread);
    ScopedCleanup closeProcess([&process] { ::CloseHandle(process.hProcess); });

    // The exit code is final only once the process has ended. Waiting here also keeps the runs in
    // their order.
    if (::WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0) return fail(win32::lastFailure("reg.exe"));
    DWORD exitCode = 0;
    if (!::GetExitCodeProcess(process.hProcess, &exitCode)) return fail(win32::lastFailure("reg.exe"));
    if (exitCode != 0) return fail("reg.exe terminó con el estado " + std::to_string(exitCode) + ".");
    return {};
}

}  // namespace

Status registerOpenWith(Action action) {
    FOLVENTO_ASSIGN_OR_RETURN(const std::wstring program, regExePath());
    // Stays empty for a removal, whose argument list does not contain it.
    std::string executable;
    if (action == Action::add) {
        FOLVENTO_ASSIGN_OR_RETURN(const std::wstring path, runningExecutable());
        executable = win32::utf8FromUtf16(path);
        const std::size_t slash = executable.find_last_of("\\/");
        FOLVENTO_TRY(checkExecutableName(executable.substr(slash == std::string::npos ? 0 : slash + 1),
                                         windowsExecutableName));
    }
    for (const std::vector<std::string>& arguments : regExeRuns(action, executable)) FOLVENTO_TRY(runRegExe(program, arguments));
    return {};
}

}  // namespace folvento::registration
