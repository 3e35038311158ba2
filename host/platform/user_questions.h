#pragma once
// The questions the window itself puts to the user, in Spanish whatever the
// system language, the same on every platform. The refusing answer is always
// the default, so Enter or Escape alone never opens the camera or loses work.
namespace folvento::platform {

struct UserQuestion {
    const char* title;
    const char* question;
    const char* detail;
    const char* yes;  // the answer that goes ahead
    const char* no;   // the default
};

// A page of the program's own asks for the camera ("Escanear a PDF").
inline constexpr UserQuestion cameraQuestion{
    .title = "Folvento PDF",
    .question = "¿Permitir que Folvento PDF use la cámara?",
    .detail = "La página quiere ver la imagen de la cámara para capturar hojas. Las imágenes no salen de este equipo.",
    .yes = "Permitir",
    .no = "Denegar",
};

// Leaving a page, or closing the window, while the page holds unfinished work.
inline constexpr UserQuestion leaveQuestion{
    .title = "Folvento PDF · Salir",
    .question = "¿Salir de esta página?",
    .detail = "Si sales ahora, perderás el trabajo que no has guardado.",
    .yes = "Salir",
    .no = "Quedarse",
};

}  // namespace folvento::platform
