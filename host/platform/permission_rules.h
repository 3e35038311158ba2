#pragma once
// Which of a page's permission requests reach the user: the camera alone,
// asked for by a page of the window's own origin (the question is
// cameraQuestion, user_questions.h). Every other request is refused.
#include <string_view>

namespace folvento::platform {

enum class PermissionKind { camera, otherUserMedia, other };
enum class PermissionAnswer { askUser, deny };

// `allowedOrigin` as originOf() writes it.
PermissionAnswer permissionAnswer(PermissionKind kind, std::string_view pageUri, std::string_view allowedOrigin);

}  // namespace folvento::platform
