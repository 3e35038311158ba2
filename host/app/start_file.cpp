/*
 * Turns a UTF-8 path into an open file with its name, size and modification time, ready to be
 * served. The start file goes through the same checks as openUserFile, with an empty path accepted
 * as no file.
 */
#include "app/start_file.h"

#include <filesystem>
#include <memory>

#include "core/path_text.h"

namespace folvento {

Result<ServedFile> openUserFile(const std::string& path) {
    auto opened = ReadOnlyFile::open(pathFromUtf8(path));
    if (!opened) return fail("No se pudo abrir el PDF: " + opened.error().text());
    auto file = std::make_shared<ReadOnlyFile>(std::move(*opened));
    FOLVENTO_ASSIGN_OR_RETURN(FileInfo info, file->info());
    // Exactly 104,857,600 bytes still passes; one more is refused, as is a directory.
    if (!info.isRegular || info.size > maxStartFileBytes) return fail("Selecciona un archivo PDF de hasta 100 MB.");
    return ServedFile{
        .file = std::move(file),
        .baseName = utf8FromPath(pathFromUtf8(path).filename()),
        .size = info.size,
        .modifiedUnixSeconds = info.modifiedUnixSeconds,
    };
}

Result<std::optional<ServedFile>> openStartFile(const std::string& path) {
    // A success holding no value, so callers can tell it from a failed open.
    if (path.empty()) return std::optional<ServedFile>();
    FOLVENTO_ASSIGN_OR_RETURN(ServedFile served, openUserFile(path));
    return std::optional<ServedFile>(std::move(served));
}

}  // namespace folvento
