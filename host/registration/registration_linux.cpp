#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gio/gio.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/cleanup.h"
#include "core/private_folder.h"
#include "registration/desktop_entry.h"
#include "registration/desktop_entry_files.h"
#include "registration/installed_entry.h"
#include "registration/registration.h"
#include "registration/user_icons.h"

extern char** environ;

namespace folvento::registration {
namespace fs = std::filesystem;
namespace {

Result<fs::path> runningExecutable() {
    std::string target(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
    if (length < 0) return fail(Failure::fromErrno(errno, "/proc/self/exe"));
    if (static_cast<std::size_t>(length) == target.size())
        return fail(Failure::fromErrno(ENAMETOOLONG, "/proc/self/exe"));
    target.resize(static_cast<std::size_t>(length));
    return fs::path(target);
}

// A reader sees the old entry or the new one, never half of one.
Status writeFileAtomically(const fs::path& target, std::string_view contents) {
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) return fail(Failure::fromErrno(errno, temporary));
    ScopedCleanup closeFile([&descriptor] {
        if (descriptor >= 0) ::close(descriptor);
    });
    ScopedCleanup removeTemporary([&temporary] { ::unlink(temporary.c_str()); });

    for (std::size_t written = 0; written < contents.size();) {
        const ssize_t count = ::write(descriptor, contents.data() + written, contents.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return fail(Failure::fromErrno(errno, temporary));
        written += static_cast<std::size_t>(count);
    }
    if (::fchmod(descriptor, 0644) != 0) return fail(Failure::fromErrno(errno, temporary));
    if (::fsync(descriptor) != 0) return fail(Failure::fromErrno(errno, temporary));
    const int closing = ::close(descriptor);
    descriptor = -1;
    if (closing != 0) return fail(Failure::fromErrno(errno, temporary));
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(Failure::fromErrno(errno, target.string()));
    removeTemporary.cancel();
    return {};
}

// Desktops that read the cache of MIME types see the change at once. The
// tool is optional, and its failure leaves the entry itself in place, so
// nothing of it is reported.
void refreshDesktopDatabase(const fs::path& folder) {
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return;
    ScopedCleanup destroyActions([&actions] { ::posix_spawn_file_actions_destroy(&actions); });
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        const int mode = stream == STDIN_FILENO ? O_RDONLY : O_WRONLY;
        if (::posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", mode, 0) != 0) return;
    }
    std::string program = "update-desktop-database";
    std::string folderArgument = folder.string();
    char* arguments[] = {program.data(), folderArgument.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments, environ) != 0) return;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

constexpr const char* pdfType = "application/pdf";

// The program that opens PDFs now when it is another one, or none. The
// refreshed database of the user's folder outranks the system's, so without
// an explicit default the new entry would become it.
GAppInfo* otherDefaultForPdf() {
    GAppInfo* current = g_app_info_get_default_for_type(pdfType, FALSE);
    if (current == nullptr) return nullptr;
    const char* id = g_app_info_get_id(current);
    if (id != nullptr && desktopEntryFileName == id) {
        g_object_unref(current);
        return nullptr;
    }
    return current;
}

// Writes `program` as the user's explicit default for PDFs (mimeapps.list),
// which keeps the desktop's choice as it was.
Status keepDefaultForPdf(GAppInfo* program) {
    GError* error = nullptr;
    if (g_app_info_set_as_default_for_type(program, pdfType, &error)) return {};
    std::string text = error != nullptr ? error->message : "No se pudo conservar la aplicación predeterminada de los PDF.";
    g_clear_error(&error);
    return fail(std::move(text));
}

}  // namespace

Result<fs::path> applicationsFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && fs::path(dataHome).is_absolute()) return fs::path(dataHome) / "applications";
    const char* home = std::getenv("HOME");
    if (!home || !fs::path(home).is_absolute())
        return fail("No se encontró la carpeta personal del usuario (la variable HOME no está definida).");
    return fs::path(home) / ".local" / "share" / "applications";
}

Status addDesktopEntry(const fs::path& executable, const fs::path& folder) {
    FOLVENTO_ASSIGN_OR_RETURN(const std::string text, desktopEntryText(executable.string()));
    // The icon first: the entry never names an icon that is not there.
    FOLVENTO_TRY(addUserIcons(folder.parent_path(), writeFileAtomically));
    // Asked before the entry exists: afterwards the desktop would name it.
    GAppInfo* previousDefault = otherDefaultForPdf();
    ScopedCleanup releaseDefault([&previousDefault] {
        if (previousDefault != nullptr) g_object_unref(previousDefault);
    });
    FOLVENTO_TRY(makePrivateFolderTree(folder));
    FOLVENTO_TRY(writeFileAtomically(folder / desktopEntryFileName, text));
    if (previousDefault != nullptr) {
        if (auto kept = keepDefaultForPdf(previousDefault); !kept) {
            // Offered in "Open with" only, or not at all.
            ::unlink((folder / desktopEntryFileName).c_str());
            removeUserIcons(folder.parent_path());
            return kept;
        }
    }
    refreshDesktopDatabase(folder);
    return {};
}

Status removeDesktopEntry(const fs::path& folder) {
    const fs::path entry = folder / desktopEntryFileName;
    if (::unlink(entry.c_str()) != 0) {
        if (errno == ENOENT) return fail("No hay ningún registro de Folvento PDF que retirar.");
        return fail(Failure::fromErrno(errno, entry.string()));
    }
    removeUserIcons(folder.parent_path());
    refreshDesktopDatabase(folder);
    return {};
}

Status registerOpenWith(Action action) {
    if (action == Action::remove) {
        FOLVENTO_ASSIGN_OR_RETURN(const fs::path folder, applicationsFolder());
        return removeDesktopEntry(folder);
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    // FOLVENTO_INSTALLED_ENTRY: the packaged entry's file name, from desktop/CMakeLists.txt.
    FOLVENTO_TRY(refuseWhenInstalled(dataDirs ? dataDirs : "", FOLVENTO_INSTALLED_ENTRY));
    FOLVENTO_ASSIGN_OR_RETURN(const fs::path executable, runningExecutable());
    FOLVENTO_TRY(checkExecutableName(executable.filename().string(), linuxExecutableName));
    FOLVENTO_ASSIGN_OR_RETURN(const fs::path folder, applicationsFolder());
    return addDesktopEntry(executable, folder);
}

}  // namespace folvento::registration
