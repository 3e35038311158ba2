/*
 * Reduces the page's address with originOf and compares the result as text.
 */
#include "platform/permission_rules.h"

#include "platform/navigation_policy.h"

namespace folvento::platform {

PermissionAnswer permissionAnswer(PermissionKind kind, std::string_view pageUri, std::string_view allowedOrigin) {
    if (kind != PermissionKind::camera) return PermissionAnswer::deny;
    const auto origin = originOf(pageUri);
    return origin && *origin == allowedOrigin ? PermissionAnswer::askUser : PermissionAnswer::deny;
}

}  // namespace folvento::platform
