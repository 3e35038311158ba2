// The WebView2 window against a real Win32 window under Wine, with the
// test-only loader of tests/windows/fake-webview2 beside this program in
// place of the runtime that cannot run here: the bind rules as a page meets
// them, navigation kept on the window's origin, host events and closing.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/win32_text.h"
#include "platform/bridge_rules.h"
#include "platform/browser_window.h"

namespace folvento::platform {
namespace {
namespace fs = std::filesystem;

const std::string origin = "http://127.0.0.1:41234";
const std::string startUrl = origin + "/0123abcd/";

// The fake loader's own exports, found in the module the backend loaded.
struct Fake {
    template <typename Function>
    Function entry(const char* name) const {
        const HMODULE module = ::GetModuleHandleW(L"WebView2Loader.dll");
        return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    }
    bool pageNavigates(const std::wstring& uri, bool inFrame = false) const {
        return entry<int (*)(const wchar_t*, int)>("FakeWebView2_PageNavigates")(uri.c_str(), inFrame ? 1 : 0) == 1;
    }
    bool pageOpensWindowRefused(const std::wstring& uri) const {
        return entry<int (*)(const wchar_t*)>("FakeWebView2_PageOpensWindow")(uri.c_str()) == 1;
    }
    void pagePosts(const std::wstring& source, const std::string& json) const {
        entry<void (*)(const wchar_t*, const wchar_t*)>("FakeWebView2_PagePosts")(source.c_str(),
                                                                                 win32::utf16FromUtf8(json).c_str());
    }
    std::vector<std::string> recorded(const char* list) const {
        const auto read = entry<const wchar_t* (*)(const char*, int)>("FakeWebView2_Recorded");
        std::vector<std::string> entries;
        for (int index = 0; const wchar_t* entry = read(list, index); ++index) entries.push_back(win32::utf8FromUtf16(entry));
        return entries;
    }
    int state(const char* what) const { return entry<int (*)(const char*)>("FakeWebView2_State")(what); }
};

// Runs what is due on this thread's messages (the fake completes later, as WebView2 does).
void pump() {
    MSG message;
    for (int round = 0; round < 5; ++round) {
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(1);
    }
}

class WebView2Window : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / (L"folvento-webview2-" + std::to_wstring(::GetCurrentProcessId()));
        fs::remove_all(folder_);
    }
    void TearDown() override {
        window_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    WindowSettings settings() const {
        WindowSettings made;
        made.title = "Folvento PDF";
        made.outerWidth = 800;
        made.outerHeight = 600;
        made.userDataFolder = folder_ / L"Datos ñ";
        made.allowedOrigin = origin;
        return made;
    }
    void open() {
        auto created = createBrowserWindow(settings());
        ASSERT_TRUE(created) << created.error().text();
        window_ = std::move(*created);
    }
    // A window with kwaUno (one string, recorded), kwaCero and kwaFalla, navigated.
    void openAndNavigate() {
        ASSERT_NO_FATAL_FAILURE(open());
        ASSERT_TRUE(window_->bind("kwaUno", 1, [this](const std::vector<std::string>& arguments) -> Status {
            received_.push_back(arguments[0]);
            return {};
        }));
        ASSERT_TRUE(window_->bind("kwaCero", 0, [](const auto&) -> Status { return {}; }));
        ASSERT_TRUE(window_->bind("kwaFalla", 0, [](const auto&) -> Status { return fail("No se pudo copiar el PDF."); }));
        const Status navigated = window_->navigate(startUrl);
        ASSERT_TRUE(navigated) << navigated.error().text();
        pump();
    }
    fs::path folder_;
    std::unique_ptr<BrowserWindow> window_;
    std::vector<std::string> received_;
    Fake fake_;
};

TEST_F(WebView2Window, without_a_runtime_it_is_refused_in_spanish_before_anything_is_written) {
    ::SetEnvironmentVariableW(L"FOLVENTO_FAKE_WEBVIEW2_NO_RUNTIME", L"1");
    auto created = createBrowserWindow(settings());
    ::SetEnvironmentVariableW(L"FOLVENTO_FAKE_WEBVIEW2_NO_RUNTIME", nullptr);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().text(), windowUnavailableText());
    EXPECT_EQ(windowUnavailableText().rfind("Falta Microsoft Edge WebView2 Runtime", 0), 0u);
    EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(WebView2Window, the_first_navigation_shows_the_window_and_fixes_the_bound_names) {
    ASSERT_NO_FATAL_FAILURE(open());
    const HWND window = static_cast<HWND>(window_->nativeHandle());
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_TRUE(fs::is_directory(settings().userDataFolder));
    EXPECT_EQ(fake_.recorded("userDataFolder"), std::vector<std::string>{win32::utf8FromUtf16(settings().userDataFolder.wstring())});
    ASSERT_TRUE(window_->bind("kwaUno", 1, [](const auto&) -> Status { return {}; }));
    EXPECT_EQ(window_->bind("kwaUno", 1, [](const auto&) -> Status { return {}; }).error().text(),
              "La función kwaUno ya está registrada.");
    EXPECT_FALSE(window_->bind("no-es-un-nombre", 0, [](const auto&) -> Status { return {}; }));

    ASSERT_TRUE(window_->navigate(startUrl));
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ(fake_.state("visible"), 1);
    EXPECT_GT(fake_.state("width"), 0);
    EXPECT_EQ(fake_.recorded("navigations"), std::vector<std::string>{startUrl});
    const auto scripts = fake_.recorded("documentScripts");
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(scripts[0].find("[\"kwaUno\"]"), std::string::npos) << scripts[0];
    EXPECT_EQ(window_->bind("kwaTarde", 0, [](const auto&) -> Status { return {}; }).error().text(),
              "La función kwaTarde se registró después de la primera navegación.");
}

TEST_F(WebView2Window, page_calls_follow_the_bridge_rules_and_are_answered_by_their_number) {
    ASSERT_NO_FATAL_FAILURE(openAndNavigate());
    const std::wstring own = win32::utf16FromUtf8(startUrl);
    struct Case {
        const char* why;
        std::wstring source;
        std::string json;
        std::optional<std::string> reply;  // none: not a call, left unanswered
    };
    const std::vector<Case> cases = {
        {"a call as the page's script makes it", own, R"({"folventoCall":1,"name":"kwaUno","args":["hola"]})",
         R"({"folventoReply":1})"},
        {"every character kept", own, R"({"folventoCall":2,"name":"kwaUno","args":["a\u0000b ñ \"c\""]})",
         R"({"folventoReply":2})"},
        {"too many", own, R"({"folventoCall":3,"name":"kwaUno","args":["a","b"]})",
         R"({"folventoReply":3,"error":"Llamada no válida a kwaUno: lleva un argumento de texto."})"},
        {"a number for a string", own, R"({"folventoCall":4,"name":"kwaUno","args":[7]})",
         R"({"folventoReply":4,"error":"Llamada no válida a kwaUno: lleva un argumento de texto."})"},
        {"no list", own, R"({"folventoCall":5,"name":"kwaUno","args":{"0":"a"}})",
         R"({"folventoReply":5,"error":"Llamada no válida a kwaUno: lleva un argumento de texto."})"},
        {"another origin", L"http://example.org/", R"({"folventoCall":6,"name":"kwaUno","args":["a"]})",
         R"({"folventoReply":6,"error":"Esta página no puede usar las funciones del anfitrión."})"},
        {"a name never bound", own, R"({"folventoCall":7,"name":"kwaNada","args":[]})",
         R"({"folventoReply":7,"error":"El anfitrión no tiene la función «kwaNada»."})"},
        {"the function's own failure", own, R"({"folventoCall":8,"name":"kwaFalla","args":[]})",
         R"({"folventoReply":8,"error":"No se pudo copiar el PDF."})"},
        {"a plain string message", own, R"("kwaUno")", std::nullopt},
        {"a number that is not one", own, R"({"folventoCall":"1,2","name":"kwaCero","args":[]})", std::nullopt},
        {"text after the object", own, R"({"folventoCall":9,"name":"kwaCero","args":[]} x)", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto before = fake_.recorded("replies").size();
        fake_.pagePosts(c.source, c.json);
        const auto replies = fake_.recorded("replies");
        if (c.reply) {
            ASSERT_EQ(replies.size(), before + 1) << c.why;
            EXPECT_EQ(replies.back(), *c.reply) << c.why;
        } else {
            EXPECT_EQ(replies.size(), before) << c.why;
        }
    }
    EXPECT_EQ(received_, (std::vector<std::string>{"hola", std::string("a\0b ñ \"c\"", 10)}));
}

TEST_F(WebView2Window, navigation_and_new_windows_stay_on_the_windows_origin) {
    ASSERT_NO_FATAL_FAILURE(openAndNavigate());
    struct Case {
        std::wstring uri;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {L"http://127.0.0.1:41234/0123abcd/tools/firma/index.html", true},
        {L"HTTP://127.0.0.1:41234/otra", true},            // scheme and host compare without case
        {L"blob:http://127.0.0.1:41234/5f1c-9e2a", true},    // a download the page made
        {L"about:blank", true},
        {L"http://example.org/", false},
        {L"http://127.0.0.1:41235/0123abcd/", false},        // another port is another origin
        {L"https://127.0.0.1:41234/", false},
        {L"http://127.0.0.1:41234@example.org/", false},     // the host is after the '@'
        {L"blob:http://example.org/5f1c", false},
        {L"file:///C:/Windows/win.ini", false},
        {L"data:text/html,<p>x</p>", false},
        {L"javascript:alert(1)", false},
    };
    for (const auto& [uri, allowed] : cases) {
        EXPECT_EQ(fake_.pageNavigates(uri), !allowed) << win32::utf8FromUtf16(uri);
        EXPECT_EQ(fake_.pageNavigates(uri, true), !allowed) << "in a frame: " << win32::utf8FromUtf16(uri);
    }
    // The start navigation itself was let through.
    EXPECT_EQ(fake_.recorded("navigations").size(), 1u);
    EXPECT_TRUE(fake_.pageOpensWindowRefused(L"http://127.0.0.1:41234/0123abcd/"));
    EXPECT_TRUE(fake_.pageOpensWindowRefused(L"https://example.org/"));
}

TEST_F(WebView2Window, host_events_reach_the_page_and_a_close_from_another_thread_ends_run) {
    ASSERT_NO_FATAL_FAILURE(openAndNavigate());
    const std::string detail = R"({"nombre":"x\u2028y.pdf"})";
    window_->notifyPage("folvento-descarga", detail);
    EXPECT_EQ(fake_.recorded("executedScripts"), std::vector<std::string>{pageEventScript("folvento-descarga", detail)});

    std::thread closer([window = window_.get()] { window->requestClose(); });
    window_->run();
    closer.join();
    EXPECT_FALSE(::IsWindow(static_cast<HWND>(window_->nativeHandle())));
    window_.reset();
    EXPECT_EQ(fake_.state("closed"), 1);
}

}  // namespace
}  // namespace folvento::platform
