#include "platform/linux/clipboard_keeper_start.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "core/cleanup.h"
#include "platform/file_clipboard.h"

extern char** environ;

namespace folvento::platform::linux_gtk {

bool startClipboardKeeper(const std::string& file) {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return false;
    std::string program = (executable.parent_path() / clipboardKeeperName).string();

    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return false;
    ScopedCleanup destroyActions([&actions] { ::posix_spawn_file_actions_destroy(&actions); });
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        const int mode = stream == STDIN_FILENO ? O_RDONLY : O_WRONLY;
        if (::posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", mode, 0) != 0) return false;
    }
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) return false;
    ScopedCleanup destroyAttributes([&attributes] { ::posix_spawnattr_destroy(&attributes); });
    // Its own session: a signal to the viewer's terminal or group leaves it be.
    if (::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID) != 0) return false;

    std::string argument = file;
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    return ::posix_spawn(&child, program.c_str(), &actions, &attributes, arguments, environ) == 0;
}

}  // namespace folvento::platform::linux_gtk
