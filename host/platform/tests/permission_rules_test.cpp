// Which permission requests reach the user, for every backend.
#include "platform/permission_rules.h"

#include <gtest/gtest.h>

namespace folvento::platform {
namespace {

constexpr const char* own = "http://127.0.0.1:40123";

TEST(CameraPermission, only_the_camera_for_a_page_of_the_own_origin_goes_to_the_user) {
    struct Case {
        PermissionKind kind;
        const char* page;
        PermissionAnswer answer;
    };
    const Case cases[] = {
        {PermissionKind::camera, "http://127.0.0.1:40123/abc/tools/escaner/", PermissionAnswer::askUser},
        {PermissionKind::camera, "HTTP://127.0.0.1:40123/abc/", PermissionAnswer::askUser},
        // Another port, host or scheme is another origin.
        {PermissionKind::camera, "http://127.0.0.1:40124/abc/", PermissionAnswer::deny},
        {PermissionKind::camera, "http://localhost:40123/abc/", PermissionAnswer::deny},
        {PermissionKind::camera, "https://127.0.0.1:40123/abc/", PermissionAnswer::deny},
        // Documents without a network origin, and no document at all.
        {PermissionKind::camera, "about:blank", PermissionAnswer::deny},
        {PermissionKind::camera, "file:///tmp/a.html", PermissionAnswer::deny},
        {PermissionKind::camera, "", PermissionAnswer::deny},
        // The microphone, the screen or any other permission, even for our own pages.
        {PermissionKind::otherUserMedia, "http://127.0.0.1:40123/abc/", PermissionAnswer::deny},
        {PermissionKind::other, "http://127.0.0.1:40123/abc/", PermissionAnswer::deny},
    };
    for (const auto& c : cases) EXPECT_EQ(permissionAnswer(c.kind, c.page, own), c.answer) << c.page;
}

}  // namespace
}  // namespace folvento::platform
