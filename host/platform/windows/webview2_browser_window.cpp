// The window with its browser view on Windows: a Win32 window holding a
// Microsoft Edge WebView2 controller. WebView2Loader.dll, beside the program,
// is loaded at run time (the SDK's import library is in MSVC's format); a
// missing loader or runtime is reported before anything is written.
#include <windows.h>

#include <WebView2.h>
#include <wrl/client.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

#include "core/win32_text.h"
#include "platform/bridge_rules.h"
#include "platform/browser_window.h"
#include "platform/navigation_policy.h"
#include "platform/windows/web_messages.h"

namespace folvento::platform {

std::string windowUnavailableText() {
    return "Falta Microsoft Edge WebView2 Runtime, que Folvento PDF necesita para mostrar su ventana. "
           "Instálalo desde la página de Microsoft Edge WebView2 y vuelve a abrir Folvento PDF.";
}

// A Windows session always has its desktop.
Status openDisplay() { return {}; }

// Handles are created not inheritable, and reg.exe is started with its three
// standard streams only, so there is nothing to mark here.
void keepDescriptorsFromHelpers() {}

namespace {

using Microsoft::WRL::ComPtr;
namespace fs = std::filesystem;

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using AvailableVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

constexpr wchar_t windowClass[] = L"FolventoPDFWindow";

// One COM callback object around a function: WebView2 takes its handlers as
// objects of one interface each, all with one Invoke.
template <typename Interface, typename... Arguments>
class Handler final : public Interface {
public:
    Handler(const IID& id, std::function<HRESULT(Arguments...)> function) : id_(id), function_(std::move(function)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == id_) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Arguments... arguments) override { return function_(arguments...); }

private:
    const IID& id_;
    std::function<HRESULT(Arguments...)> function_;
    std::atomic<ULONG> references_ = 1;
};

template <typename Interface, typename... Arguments, typename Function>
ComPtr<Interface> handler(const IID& id, Function function) {
    ComPtr<Interface> made;
    made.Attach(new Handler<Interface, Arguments...>(id, std::move(function)));
    return made;
}

// Text the view hands over, freed as WebView2 asks.
std::string takeText(LPWSTR text) {
    if (text == nullptr) return {};
    std::string result = win32::utf8FromUtf16(text);
    ::CoTaskMemFree(text);
    return result;
}

Failure viewFailure(HRESULT outcome, std::string_view step) {
    return win32::failureFromCode(static_cast<unsigned long>(outcome), step);
}

// One asynchronous WebView2 call's outcome. Shared with its handler, which
// may still run after a wait that ended early.
template <typename Made>
struct Completion {
    bool done = false;
    HRESULT outcome = E_ABORT;
    ComPtr<Made> made;
};

// Runs the thread's messages until the completion has come (WebView2
// completes its asynchronous calls through them) or the thread is asked to quit.
template <typename Made>
void pumpUntil(const Completion<Made>& completion) {
    MSG message;
    while (!completion.done && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

class WebView2Window final : public BrowserWindow {
public:
    explicit WebView2Window(const WindowSettings& settings)
        : allowedOrigin_(settings.allowedOrigin), bindings_(settings.allowedOrigin),
          pageScript_(settings.pageScriptForTests), pageEventSent_(settings.pageEventSentForTests) {}

    ~WebView2Window() override {
        if (controller_) controller_->Close();
        if (open_) {
            ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            ::DestroyWindow(window_);
        }
    }

    Status open(HMODULE loader, const WindowSettings& settings) {
        FOLVENTO_TRY(createWindow(settings));
        FOLVENTO_TRY(createView(loader, settings.userDataFolder));
        FOLVENTO_TRY(watchNavigation());
        return watchMessages();
    }

    Status bind(const std::string& name, std::size_t stringArgumentCount, HostFunction function) override {
        return bindings_.add(name, stringArgumentCount, std::move(function));
    }

    void onFileDropped(FileDropHandler handler) override { dropHandler_ = std::move(handler); }

    void notifyPage(const std::string& eventName, const std::string& detailJson) override {
        if (pageEventSent_) pageEventSent_(eventName, detailJson);
        const std::wstring script = win32::utf16FromUtf8(pageEventScript(eventName, detailJson));
        view_->ExecuteScript(script.c_str(), nullptr);
    }

    Status navigate(const std::string& url) override {
        if (!bindings_.frozen()) FOLVENTO_TRY(installScripts());
        const HRESULT started = view_->Navigate(win32::utf16FromUtf8(url).c_str());
        if (FAILED(started)) return fail(viewFailure(started, "Navigate"));
        if (!shown_) {
            shown_ = true;
            ::ShowWindow(window_, SW_SHOWNORMAL);
            ::SetForegroundWindow(window_);
            controller_->put_IsVisible(TRUE);
            controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
        }
        return {};
    }

    void run() override {
        MSG message;
        while (open_ && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }

    void requestClose() override { ::PostMessageW(window_, WM_CLOSE, 0, 0); }

    void* nativeHandle() override { return window_; }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<WebView2Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            switch (message) {
            case WM_SIZE:
                self->fitView();
                return 0;
            case WM_SETFOCUS:
                if (self->controller_) self->controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
                return 0;
            case WM_DESTROY:
                // run() ends once the window is gone; no WM_QUIT, which
                // would end the next wait for a WebView2 completion instead.
                self->open_ = false;
                return 0;
            default:
                break;
            }
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    Status createWindow(const WindowSettings& settings) {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW windowType{};
        windowType.cbSize = sizeof(windowType);
        windowType.lpfnWndProc = windowProcedure;
        windowType.hInstance = instance;
        windowType.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowType.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowType.lpszClassName = windowClass;
        if (::RegisterClassExW(&windowType) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return fail(win32::lastFailure("RegisterClassExW"));
        window_ = ::CreateWindowExW(0, windowClass, win32::utf16FromUtf8(settings.title).c_str(), WS_OVERLAPPEDWINDOW,
                                    CW_USEDEFAULT, CW_USEDEFAULT, settings.outerWidth, settings.outerHeight, nullptr,
                                    nullptr, instance, nullptr);
        if (window_ == nullptr) return fail(win32::lastFailure("CreateWindowExW"));
        open_ = true;
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return {};
    }

    Status createView(HMODULE loader, const fs::path& userDataFolder) {
        const auto create = reinterpret_cast<CreateEnvironment>(
            reinterpret_cast<void*>(::GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
        if (create == nullptr) return fail(windowUnavailableText());
        std::error_code error;
        fs::create_directories(userDataFolder, error);
        if (error) return fail(Failure::withText(win32::utf8FromUtf16(userDataFolder.wstring()) + ": " + error.message()));

        const auto environment = std::make_shared<Completion<ICoreWebView2Environment>>();
        const HRESULT started = create(
            nullptr, userDataFolder.c_str(), nullptr,
            handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>(
                IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                [environment](HRESULT result, ICoreWebView2Environment* made) {
                    *environment = {true, result, made};
                    return S_OK;
                })
                .Get());
        if (FAILED(started)) return fail(windowUnavailableText());
        pumpUntil(*environment);
        if (FAILED(environment->outcome) || !environment->made)
            return fail(viewFailure(environment->outcome, "CreateCoreWebView2Environment"));

        const auto controller = std::make_shared<Completion<ICoreWebView2Controller>>();
        const HRESULT asked = environment->made->CreateCoreWebView2Controller(
            window_,
            handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>(
                IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                [controller](HRESULT result, ICoreWebView2Controller* made) {
                    *controller = {true, result, made};
                    return S_OK;
                })
                .Get());
        if (FAILED(asked)) return fail(viewFailure(asked, "CreateCoreWebView2Controller"));
        pumpUntil(*controller);
        if (FAILED(controller->outcome) || !controller->made)
            return fail(viewFailure(controller->outcome, "CreateCoreWebView2Controller"));
        controller_ = controller->made;
        const HRESULT got = controller_->get_CoreWebView2(&view_);
        if (FAILED(got) || !view_) return fail(viewFailure(got, "CoreWebView2"));

        ComPtr<ICoreWebView2Settings> viewSettings;
        if (SUCCEEDED(view_->get_Settings(&viewSettings)) && viewSettings) {
            // The pages are the whole program: no browser furniture.
            viewSettings->put_AreDevToolsEnabled(FALSE);
            viewSettings->put_AreDefaultContextMenusEnabled(FALSE);
            viewSettings->put_IsStatusBarEnabled(FALSE);
            viewSettings->put_IsZoomControlEnabled(FALSE);
        }
        fitView();
        return {};
    }

    Status watchNavigation() {
        // Top-level and frame navigations alike stay on the window's origin.
        const auto keepToOrigin = [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* arguments) {
            LPWSTR uri = nullptr;
            if (FAILED(arguments->get_Uri(&uri)) || !isAllowedNavigation(takeText(uri), allowedOrigin_))
                arguments->put_Cancel(TRUE);
            return S_OK;
        };
        using Starting = ICoreWebView2NavigationStartingEventHandler;
        EventRegistrationToken token{};
        HRESULT added = view_->add_NavigationStarting(
            handler<Starting, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>(
                IID_ICoreWebView2NavigationStartingEventHandler, keepToOrigin)
                .Get(),
            &token);
        if (SUCCEEDED(added))
            added = view_->add_FrameNavigationStarting(
                handler<Starting, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>(
                    IID_ICoreWebView2NavigationStartingEventHandler, keepToOrigin)
                    .Get(),
                &token);
        // Handled without a new view: no window opens, whatever the address.
        if (SUCCEEDED(added))
            added = view_->add_NewWindowRequested(
                handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                        ICoreWebView2NewWindowRequestedEventArgs*>(
                    IID_ICoreWebView2NewWindowRequestedEventHandler,
                    [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* arguments) {
                        arguments->put_Handled(TRUE);
                        return S_OK;
                    })
                    .Get(),
                &token);
        if (FAILED(added)) return fail(viewFailure(added, "NavigationStarting"));
        return {};
    }

    Status watchMessages() {
        EventRegistrationToken token{};
        const HRESULT added = view_->add_WebMessageReceived(
            handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                    ICoreWebView2WebMessageReceivedEventArgs*>(
                IID_ICoreWebView2WebMessageReceivedEventHandler,
                [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* arguments) {
                    answer(arguments);
                    return S_OK;
                })
                .Get(),
            &token);
        if (FAILED(added)) return fail(viewFailure(added, "WebMessageReceived"));
        return {};
    }

    // The view tells which document sent the message; its origin is the caller's.
    void answer(ICoreWebView2WebMessageReceivedEventArgs* arguments) {
        LPWSTR source = nullptr;
        LPWSTR json = nullptr;
        if (FAILED(arguments->get_Source(&source)) || FAILED(arguments->get_WebMessageAsJson(&json))) {
            takeText(source);
            takeText(json);
            return;
        }
        const auto origin = originOf(takeText(source));
        const auto call = windows::readPageCall(takeText(json));
        if (!call) return;
        const Status outcome = bindings_.call(call->name, origin, call->arguments);
        const std::string reply =
            windows::replyJson(call->id, outcome ? std::nullopt : std::optional<std::string>(outcome.error().text()));
        view_->PostWebMessageAsJson(win32::utf16FromUtf8(reply).c_str());
    }

    // The set of names is final from here on; the scripts are in place before
    // the first document is created.
    Status installScripts() {
        bindings_.freeze();
        std::vector<std::string> scripts;
        if (const auto names = bindings_.names(); !names.empty()) scripts.push_back(windows::bridgeScript(names));
        if (!pageScript_.empty()) scripts.push_back(pageScript_);
        for (const auto& script : scripts) {
            const auto added = std::make_shared<Completion<IUnknown>>();
            const HRESULT asked = view_->AddScriptToExecuteOnDocumentCreated(
                win32::utf16FromUtf8(script).c_str(),
                handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>(
                    IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                    [added](HRESULT result, LPCWSTR) {
                        added->done = true;
                        added->outcome = result;
                        return S_OK;
                    })
                    .Get());
            if (FAILED(asked)) return fail(viewFailure(asked, "AddScriptToExecuteOnDocumentCreated"));
            pumpUntil(*added);
            if (FAILED(added->outcome)) return fail(viewFailure(added->outcome, "AddScriptToExecuteOnDocumentCreated"));
        }
        return {};
    }

    void fitView() {
        if (!controller_ || !open_) return;
        RECT bounds{};
        ::GetClientRect(window_, &bounds);
        controller_->put_Bounds(bounds);
    }

    // Set once; requestClose() may read it from any thread.
    HWND window_ = nullptr;
    bool open_ = false;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> view_;
    std::string allowedOrigin_;
    HostBindings bindings_;
    std::string pageScript_;
    std::function<void(const std::string&, const std::string&)> pageEventSent_;
    FileDropHandler dropHandler_;
    bool shown_ = false;
};

// The loader beside the program, never one found along the search path.
HMODULE loadLoader() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return nullptr;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const fs::path loader = fs::path(path).parent_path() / L"WebView2Loader.dll";
    return ::LoadLibraryExW(loader.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// A runtime the loader can find, asked before anything is created or written.
bool runtimeIsThere(HMODULE loader) {
    const auto version = reinterpret_cast<AvailableVersion>(
        reinterpret_cast<void*>(::GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString")));
    if (version == nullptr) return false;
    LPWSTR found = nullptr;
    const HRESULT asked = version(nullptr, &found);
    const bool there = SUCCEEDED(asked) && found != nullptr;
    ::CoTaskMemFree(found);
    return there;
}

}  // namespace

Result<std::unique_ptr<BrowserWindow>> createBrowserWindow(const WindowSettings& settings) {
    // The loader stays loaded for the life of the process: the view's objects
    // come from it.
    static const HMODULE loader = loadLoader();
    if (loader == nullptr || !runtimeIsThere(loader)) return fail(windowUnavailableText());
    // WebView2 runs its callbacks on a single-threaded apartment's messages.
    const HRESULT apartment = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(apartment) && apartment != RPC_E_CHANGED_MODE) return fail(viewFailure(apartment, "CoInitializeEx"));
    auto window = std::make_unique<WebView2Window>(settings);
    FOLVENTO_TRY(window->open(loader, settings));
    return std::unique_ptr<BrowserWindow>(std::move(window));
}

}  // namespace folvento::platform
