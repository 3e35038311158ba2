#pragma once
// "Put this one file on the clipboard": the one clipboard service the exporter
// needs, provided by the platform backend (Windows: a CF_HDROP block built
// with dropListBlock; Linux: the file's path and URI).
#include <filesystem>
#include <functional>
#include <string_view>

#include "core/failure.h"

namespace folvento::clipboard {

// Runs on one thread from start to end, because an opened clipboard belongs
// to the thread that opened it. `ownerHandle` is the window's native handle.
using ClipboardFile = std::function<Status(void* ownerHandle, const std::filesystem::path& file)>;

// The backends' failure texts, one per step of placing the file.
namespace clipboardTexts {
inline constexpr std::string_view cannotAllocate = "No se pudo reservar el portapapeles.";
inline constexpr std::string_view cannotLock = "No se pudo preparar el portapapeles.";
inline constexpr std::string_view busy = "El portapapeles está ocupado. Inténtalo de nuevo.";
inline constexpr std::string_view cannotEmpty = "No se pudo abrir el portapapeles.";
inline constexpr std::string_view cannotPlace = "No se pudo copiar el PDF.";
}  // namespace clipboardTexts

}  // namespace folvento::clipboard
