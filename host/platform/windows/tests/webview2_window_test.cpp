// The WebView2 window against a real Win32 window under Wine, with the
// test-only loader of tests/windows/fake-webview2 beside this program in
// place of the runtime that cannot run here: the bind rules as a page meets
// them, navigation kept on the window's origin, host events, downloads,
// dropped files, the camera question, the icon, resizing and closing.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <WebView2.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/path_text.h"
#include "core/win32_text.h"
#include "platform/bridge_rules.h"
#include "platform/browser_window.h"
#include "platform/download_rules.h"
#include "platform/page_bridge_names.h"
#include "platform/user_questions.h"
#include "platform/windows/web_messages.h"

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
    void pagePostsFiles(const std::wstring& source, const std::string& json, const std::vector<std::wstring>& paths) const {
        std::vector<const wchar_t*> list;
        for (const auto& path : paths) list.push_back(path.c_str());
        entry<void (*)(const wchar_t*, const wchar_t*, const wchar_t* const*, int)>("FakeWebView2_PagePostsFiles")(
            source.c_str(), win32::utf16FromUtf8(json).c_str(), list.data(), static_cast<int>(list.size()));
    }
    // JSON every later script evaluates to; none: the page never answers.
    void answerScripts(const std::optional<std::wstring>& json) const {
        entry<void (*)(const wchar_t*)>("FakeWebView2_AnswerScripts")(json ? json->c_str() : nullptr);
    }
    int pageAsksPermission(const std::wstring& uri, COREWEBVIEW2_PERMISSION_KIND kind) const {
        return entry<int (*)(const wchar_t*, int)>("FakeWebView2_PageAsksPermission")(uri.c_str(), kind);
    }
    int permissionAnswer(int request, const char* what = "state") const {
        return entry<int (*)(int, const char*)>("FakeWebView2_PermissionAnswer")(request, what);
    }
    int pageDownloads(const std::wstring& uri, const std::wstring& proposedName) const {
        return entry<int (*)(const wchar_t*, const wchar_t*)>("FakeWebView2_PageDownloads")(uri.c_str(),
                                                                                            proposedName.c_str());
    }
    std::wstring download(int number, const char* what) const {
        return entry<const wchar_t* (*)(int, const char*)>("FakeWebView2_Download")(number, what);
    }
    void downloadEnds(int number, const char* bytes, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason) const {
        entry<void (*)(int, const char*, int)>("FakeWebView2_DownloadEnds")(number, bytes, reason);
    }
};

fs::path downloadsFolder() {
    wchar_t* folder = nullptr;
    EXPECT_EQ(::SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &folder), S_OK);
    fs::path path(folder != nullptr ? folder : L"");
    ::CoTaskMemFree(folder);
    return path;
}

std::string windowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return win32::utf8FromUtf16(text);
}

// What a question dialog showed: its title, every text of its controls, and
// its default button's.
struct SeenQuestion {
    std::string title;
    std::vector<std::string> texts;
    std::string defaultButton;
};

// From another thread, as the user: waits for the window's question titled
// `title` to be shown with its buttons, reads it and presses the button
// labelled `button`. The dialog can be found by its title before its
// controls exist, and shows late on a busy machine: both are waited for.
std::thread answerQuestion(const char* title, const char* button, SeenQuestion& seen) {
    return std::thread([title = std::string(title), button = std::string("&") + button, &seen] {
        struct Found {
            SeenQuestion* seen;
            std::string button;
            HWND pressed = nullptr;
        };
        for (int tries = 0; tries < 6000; ++tries, ::Sleep(10)) {
            const HWND dialog = ::FindWindowW(L"#32770", win32::utf16FromUtf8(title).c_str());
            if (dialog == nullptr || !::IsWindowVisible(dialog)) continue;
            SeenQuestion read;
            Found found{&read, button};
            ::EnumChildWindows(
                dialog,
                [](HWND child, LPARAM data) -> BOOL {
                    auto& found = *reinterpret_cast<Found*>(data);
                    found.seen->texts.push_back(windowText(child));
                    if (found.seen->texts.back() == found.button) found.pressed = child;
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&found));
            if (found.pressed == nullptr) continue;
            const LRESULT defaultId = ::SendMessageW(dialog, DM_GETDEFID, 0, 0);
            if (HIWORD(defaultId) == DC_HASDEFID) read.defaultButton = windowText(::GetDlgItem(dialog, LOWORD(defaultId)));
            read.title = windowText(dialog);
            seen = std::move(read);
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(found.pressed), BN_CLICKED),
                           reinterpret_cast<LPARAM>(found.pressed));
            return;
        }
    });
}

// Runs this thread's messages until `done`, for at most about ten seconds.
template <typename Condition>
bool pumpUntil(Condition done) {
    MSG message;
    for (int round = 0; round < 2000 && !done(); ++round) {
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(5);
    }
    return done();
}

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
    // The host events the page was sent, as their scripts.
    std::vector<std::string> pageEvents() const {
        std::vector<std::string> events;
        for (const auto& script : fake_.recorded("executedScripts"))
            if (script.starts_with("window.dispatchEvent(")) events.push_back(script);
        return events;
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
    // The runtime's own dialogs in Spanish, a runtime at least as new as the
    // SDK's headers, and no browser arguments outside test builds.
    EXPECT_EQ(fake_.recorded("language"), std::vector<std::string>{"es-ES"});
    EXPECT_EQ(fake_.recorded("targetVersion"), std::vector<std::string>{win32::utf8FromUtf16(FOLVENTO_WEBVIEW2_TARGET_RUNTIME)});
    EXPECT_EQ(fake_.recorded("browserArguments"), std::vector<std::string>{""});
    ASSERT_TRUE(window_->bind("kwaUno", 1, [](const auto&) -> Status { return {}; }));
    EXPECT_EQ(window_->bind("kwaUno", 1, [](const auto&) -> Status { return {}; }).error().text(),
              "La función kwaUno ya está registrada.");
    EXPECT_FALSE(window_->bind("no-es-un-nombre", 0, [](const auto&) -> Status { return {}; }));

    ASSERT_TRUE(window_->navigate(startUrl));
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ(fake_.state("visible"), 1);
    EXPECT_GT(fake_.state("width"), 0);
    EXPECT_EQ(fake_.recorded("navigations"), std::vector<std::string>{startUrl});
    EXPECT_EQ(fake_.recorded("documentScripts"),
              (std::vector<std::string>{downloadNameRecorderScript(), windows::fileDropScript(),
                                        windows::bridgeScript({"kwaUno"})}));
    // The program's icon, large and small.
    for (const WPARAM size : {ICON_BIG, ICON_SMALL}) {
        const auto icon = reinterpret_cast<HICON>(::SendMessageW(window, WM_GETICON, size, 0));
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO info{};
        ASSERT_TRUE(::GetIconInfo(icon, &info));
        BITMAP picture{};
        ::GetObjectW(info.hbmColor, sizeof(picture), &picture);
        EXPECT_EQ(picture.bmWidth, ::GetSystemMetrics(size == ICON_BIG ? SM_CXICON : SM_CXSMICON));
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
    }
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

TEST_F(WebView2Window, the_view_follows_the_windows_size) {
    ASSERT_NO_FATAL_FAILURE(openAndNavigate());
    const HWND window = static_cast<HWND>(window_->nativeHandle());
    for (const int width : {640, 1000}) {
        ::SetWindowPos(window, nullptr, 0, 0, width, 500, SWP_NOMOVE | SWP_NOZORDER);
        pump();
        RECT client{};
        ::GetClientRect(window, &client);
        EXPECT_EQ(fake_.state("width"), client.right - client.left) << width;
    }
}

TEST_F(WebView2Window, downloads_go_to_the_downloads_folder_under_a_name_of_their_own) {
    ASSERT_NO_FATAL_FAILURE(openAndNavigate());
    const fs::path folder = downloadsFolder();
    const std::wstring name = L"Informe ñ " + std::to_wstring(::GetCurrentProcessId()) + L".pdf";
    const fs::path taken = folder / name;
    std::ofstream(taken) << "anterior";
    const fs::path first = folder / (taken.stem().wstring() + L" (1).pdf");
    const fs::path second = folder / (taken.stem().wstring() + L" (2).pdf");

    const int saved = fake_.pageDownloads(L"blob:http://127.0.0.1:41234/5f1c", name);
    EXPECT_EQ(fs::path(fake_.download(saved, "path")), first);
    EXPECT_EQ(fake_.download(saved, "handled"), L"1");  // the view's own list stays hidden
    EXPECT_EQ(fs::file_size(first), 0u);                  // reserved before the view writes
    // The page's own name for its link, as the recorder answers it.
    fake_.answerScripts(L"\"Informe: ñ.pdf\"");
    fake_.downloadEnds(saved, "%PDF-1.7", COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE);
    ASSERT_TRUE(pumpUntil([&] { return pageEvents().size() == 1; }));
    EXPECT_EQ(pageEvents()[0], pageEventScript(pageBridge::downloadEvent, savedDetail("Informe: ñ.pdf", first)));
    EXPECT_EQ(fs::file_size(first), 8u);

    // A full disk: the page hears why, under the view's name, and the file goes.
    fake_.answerScripts(L"null");
    const int failed = fake_.pageDownloads(L"blob:http://127.0.0.1:41234/77aa", name);
    EXPECT_EQ(fs::path(fake_.download(failed, "path")), second);
    fake_.downloadEnds(failed, "", COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_NO_SPACE);
    ASSERT_TRUE(pumpUntil([&] { return pageEvents().size() == 2; }));
    EXPECT_EQ(pageEvents()[1], pageEventScript(pageBridge::downloadEvent,
                                               failedDetail(utf8FromPath(name), "No queda espacio en la carpeta de descargas.")));
    EXPECT_FALSE(fs::exists(second));

    // One still under way when the window goes is cancelled and leaves nothing.
    const int cut = fake_.pageDownloads(L"blob:http://127.0.0.1:41234/99bb", name);
    EXPECT_EQ(fs::path(fake_.download(cut, "path")), second);
    window_.reset();
    EXPECT_EQ(fake_.download(cut, "cancelled"), L"1");
    EXPECT_FALSE(fs::exists(second));
    EXPECT_EQ(utf8FromPath(taken), utf8FromPath(folder / name));
    std::ifstream kept(taken);
    std::string content;
    kept >> content;
    EXPECT_EQ(content, "anterior");
    std::error_code ignored;
    for (const auto& made : {taken, first}) fs::remove(made, ignored);
}

TEST_F(WebView2Window, the_camera_is_asked_for_the_windows_own_pages_and_everything_else_refused) {
    ASSERT_NO_FATAL_FAILURE(openAndNavigate());
    const std::wstring scanner = L"http://127.0.0.1:41234/0123abcd/tools/escaner/";
    struct Refused {
        std::wstring uri;
        COREWEBVIEW2_PERMISSION_KIND kind;
    };
    const std::vector<Refused> refused = {
        {scanner, COREWEBVIEW2_PERMISSION_KIND_MICROPHONE},
        {scanner, COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION},
        {scanner, COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS},
        {scanner, COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ},
        {L"http://127.0.0.1:41235/0123abcd/", COREWEBVIEW2_PERMISSION_KIND_CAMERA},
        {L"https://example.org/", COREWEBVIEW2_PERMISSION_KIND_CAMERA},
    };
    for (const auto& [uri, kind] : refused)
        EXPECT_EQ(fake_.permissionAnswer(fake_.pageAsksPermission(uri, kind)), COREWEBVIEW2_PERMISSION_STATE_DENY)
            << win32::utf8FromUtf16(uri) << " " << kind;
    EXPECT_EQ(::FindWindowW(L"#32770", nullptr), nullptr);  // none of them asked

    for (const auto& [button, state] : {std::pair{cameraQuestion.yes, COREWEBVIEW2_PERMISSION_STATE_ALLOW},
                                        std::pair{cameraQuestion.no, COREWEBVIEW2_PERMISSION_STATE_DENY}}) {
        SeenQuestion seen;
        const int request = fake_.pageAsksPermission(scanner, COREWEBVIEW2_PERMISSION_KIND_CAMERA);
        EXPECT_EQ(fake_.permissionAnswer(request), -1);  // the view waits for the user
        std::thread user = answerQuestion(cameraQuestion.title, button, seen);
        EXPECT_TRUE(pumpUntil([&] { return fake_.permissionAnswer(request) != -1; })) << button;
        user.join();
        EXPECT_EQ(fake_.permissionAnswer(request), state) << button;
        EXPECT_EQ(fake_.permissionAnswer(request, "saved"), 0);  // asked again next time
        EXPECT_EQ(seen.title, cameraQuestion.title);
        EXPECT_EQ(seen.texts, (std::vector<std::string>{"&Denegar", "&Permitir", cameraQuestion.question,
                                                        cameraQuestion.detail}));
        EXPECT_EQ(seen.defaultButton, "&Denegar");
    }
}

TEST_F(WebView2Window, closing_a_page_that_holds_work_asks_first) {
    ASSERT_NO_FATAL_FAILURE(openAndNavigate());
    const HWND window = static_cast<HWND>(window_->nativeHandle());
    fake_.answerScripts(L"true");  // the page's leave guard cancels beforeunload
    SeenQuestion stayed;
    std::thread user = answerQuestion(leaveQuestion.title, leaveQuestion.no, stayed);
    window_->requestClose();
    EXPECT_TRUE(pumpUntil([&] { return !stayed.title.empty() && ::FindWindowW(L"#32770", nullptr) == nullptr; }));
    user.join();
    pump();
    EXPECT_TRUE(::IsWindow(window));
    EXPECT_EQ(stayed.texts, (std::vector<std::string>{"&Quedarse", "&Salir", leaveQuestion.question,
                                                      leaveQuestion.detail}));
    EXPECT_EQ(stayed.defaultButton, "&Quedarse");
    EXPECT_EQ(fake_.recorded("executedScripts").back(), windows::leaveProbeScript());

    // Asked again at the next close, and left this time.
    SeenQuestion left;
    user = answerQuestion(leaveQuestion.title, leaveQuestion.yes, left);
    std::thread closer([window = window_.get()] { window->requestClose(); });
    window_->run();
    closer.join();
    user.join();
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(left.title, leaveQuestion.title);
}

TEST_F(WebView2Window, a_page_without_work_or_that_cannot_answer_closes_without_asking) {
    ASSERT_NO_FATAL_FAILURE(openAndNavigate());
    const HWND window = static_cast<HWND>(window_->nativeHandle());
    fake_.answerScripts(L"false");
    window_->requestClose();
    EXPECT_TRUE(pumpUntil([&] { return !::IsWindow(window); }));
    window_.reset();

    ASSERT_NO_FATAL_FAILURE(openAndNavigate());
    const HWND hung = static_cast<HWND>(window_->nativeHandle());
    fake_.answerScripts(std::nullopt);  // the page's script never answers
    window_->requestClose();
    pump();
    EXPECT_TRUE(::IsWindow(hung));
    window_->requestClose();  // the user closes again
    EXPECT_TRUE(pumpUntil([&] { return !::IsWindow(hung); }));
    fake_.answerScripts(L"null");
}

TEST_F(WebView2Window, files_dropped_from_outside_reach_the_host_as_paths) {
    ASSERT_NO_FATAL_FAILURE(openAndNavigate());
    std::vector<fs::path> dropped;
    window_->onFileDropped([&](const fs::path& path) { dropped.push_back(path); });
    const std::wstring own = win32::utf16FromUtf8(startUrl);
    const std::wstring file = L"C:\\Users\\Ana\\Escritorio\\Año € 中.pdf";
    // The first object that is a file; one that is not is passed over.
    fake_.pagePostsFiles(own, std::string(windows::dropMessageJson), {L"", file, L"C:\\otro.pdf"});
    EXPECT_EQ(dropped, std::vector<fs::path>{fs::path(file)});
    // Another origin, a drop without files, and files with another message are ignored.
    fake_.pagePostsFiles(L"http://example.org/", std::string(windows::dropMessageJson), {file});
    fake_.pagePostsFiles(own, std::string(windows::dropMessageJson), {});
    fake_.pagePostsFiles(own, R"("otro")", {file});
    fake_.pagePosts(own, std::string(windows::dropMessageJson));
    EXPECT_EQ(dropped.size(), 1u);
    EXPECT_TRUE(fake_.recorded("replies").empty());
}

TEST_F(WebView2Window, test_builds_get_a_fake_camera_and_their_page_script_after_parsing) {
    WindowSettings testing = settings();
    testing.mockCameraForTests = true;
    testing.pageScriptForTests = "kwaTestReport(document.title);";
    auto created = createBrowserWindow(testing);
    ASSERT_TRUE(created) << created.error().text();
    window_ = std::move(*created);
    ASSERT_TRUE(window_->navigate(startUrl));
    EXPECT_EQ(fake_.recorded("browserArguments"), std::vector<std::string>{"--use-fake-device-for-media-stream"});
    EXPECT_EQ(fake_.recorded("documentScripts").back(), windows::afterParsing(testing.pageScriptForTests));
}

}  // namespace
}  // namespace folvento::platform
