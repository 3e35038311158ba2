// The window with its browser view on Windows: a Win32 window holding a
// Microsoft Edge WebView2 controller. WebView2Loader.dll, beside the program,
// is loaded at run time (the SDK's import library is in MSVC's format); a
// missing loader or runtime is reported before anything is written.
#include <windows.h>

#include <WebView2.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

#include "core/path_text.h"
#include "core/win32_text.h"
#include "platform/bridge_rules.h"
#include "platform/browser_window.h"
#include "platform/download_rules.h"
#include "platform/navigation_policy.h"
#include "platform/permission_rules.h"
#include "platform/user_questions.h"
#include "platform/windows/com_handler.h"
#include "platform/windows/downloads.h"
#include "platform/windows/environment_options.h"
#include "platform/windows/question_dialog.h"
#include "platform/windows/web_messages.h"
#include "platform/windows/window_icon.h"

namespace folvento::platform {

// Given for a loader that is missing or lacks an expected entry point, for a runtime it cannot
// find, and for an environment call that is refused at once.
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

using windows::ComPtr;
using windows::handler;
using windows::takeText;
using windows::viewFailure;
namespace fs = std::filesystem;

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using AvailableVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

constexpr wchar_t windowClass[] = L"FolventoPDFWindow";
// Posted to the window so that its questions are put from its own messages,
// never from inside one of WebView2's callbacks.
constexpr UINT askQuestionsMessage = WM_APP + 1;

// One asynchronous WebView2 call's outcome. Shared with its handler, which
// may still run after a wait that ended early.
template <typename Made>
struct Completion {
    // Set by the handler on the thread that pumps the messages, so pumpUntil can read it without a
    // lock.
    bool done = false;
    // Starts as a failure, so a wait cut short by WM_QUIT reads as a failed call and callers need
    // not look at `done` as well.
    HRESULT outcome = E_ABORT;
    // Stays empty where a call yields no object, as when scripts are added; callers that need one
    // test it besides `outcome`.
    ComPtr<Made> made;
};

// Runs the thread's messages until the completion has come (WebView2
// completes its asynchronous calls through them) or the thread is asked to quit.
template <typename Made>
void pumpUntil(const Completion<Made>& completion) {
    // The flag is tested before each GetMessageW, so a completion that arrived during the last
    // dispatch does not leave the thread blocked waiting for one more message. GetMessageW gives 0
    // for WM_QUIT and -1 for an error, and both end the loop.
    MSG message;
    while (!completion.done && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// The calls follow an order: open() builds the window and its view, bind() adds host functions,
// the first navigate() closes the set of names and shows the window, and run() serves messages
// until the window is destroyed. Page messages, permission requests and closes are handled on that
// one thread, so the state below has no locks. The waits in pumpUntil dispatch messages too, so
// windowProcedure can be entered while open() or navigate() is still at work.
class WebView2Window final : public BrowserWindow {
public:
    // `allowedOrigin` as originOf() writes it.
    WebView2Window(const WindowSettings& settings, std::string allowedOrigin)
        : allowedOrigin_(allowedOrigin), bindings_(std::move(allowedOrigin)),
          pageScript_(settings.pageScriptForTests), pageEventSent_(settings.pageEventSentForTests) {}

    // The order matters: waiting requests are answered and the downloads let go while the view
    // still exists, and only then is the controller closed. The window's pointer to this object is
    // cleared before DestroyWindow, whose messages would otherwise reach an object being torn
    // down. If the user has already closed the window, open_ is false and the stale handle is left
    // alone.
    ~WebView2Window() override {
        refusePendingPermissions();
        downloads_.reset();
        if (controller_) controller_->Close();
        if (open_) {
            ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            ::DestroyWindow(window_);
        }
    }

    // Each step rests on the one before: the controller needs the window as its parent, and the
    // watchers need the view. A step that fails returns at once, and the destructor clears up
    // whatever had been made by then.
    Status open(HMODULE loader, const WindowSettings& settings) {
        FOLVENTO_TRY(createWindow(settings));
        FOLVENTO_TRY(createView(loader, settings));
        FOLVENTO_TRY(watchNavigation());
        FOLVENTO_TRY(watchMessages());
        FOLVENTO_TRY(watchPermissions());
        // The callback holds a bare `this`; the destructor resets downloads_ first, before the
        // members it uses are gone.
        FOLVENTO_ASSIGN_OR_RETURN(downloads_, windows::DownloadKeeper::watch(
                                                  view_.Get(), [this](const std::string& name, const std::string& detail) {
                                                      notifyPage(name, detail);
                                                  }));
        return {};
    }

    // Has to come before the first navigate(), which freezes the bindings and builds the page's
    // script from their names.
    Status bind(const std::string& name, std::size_t stringArgumentCount, HostFunction function) override {
        return bindings_.add(name, stringArgumentCount, std::move(function));
    }

    void onFileDropped(FileDropHandler handler) override { dropHandler_ = std::move(handler); }

    void notifyPage(const std::string& eventName, const std::string& detailJson) override {
        // Downloads may still report after the window was destroyed; those events are dropped.
        if (!open_) return;
        if (pageEventSent_) pageEventSent_(eventName, detailJson);
        const std::wstring script = win32::utf16FromUtf8(pageEventScript(eventName, detailJson));
        // No handler is passed, so the script's result is not awaited and a page that fails to run
        // it goes unnoticed here.
        view_->ExecuteScript(script.c_str(), nullptr);
    }

    Status navigate(const std::string& url) override {
        // Freezing happens inside installScripts, so frozen() also tells that the first navigation
        // has been through here and later ones go straight to Navigate.
        if (!bindings_.frozen()) FOLVENTO_TRY(installScripts());
        const HRESULT started = view_->Navigate(win32::utf16FromUtf8(url).c_str());
        if (FAILED(started)) return fail(viewFailure(started, "Navigate"));
        // The window is created hidden and appears once the first navigation has been accepted,
        // not when the page has finished loading. From then on shown_ also makes onCloseAsked put
        // the question to the page.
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
        // WM_DESTROY reaches windowProcedure during a dispatch and clears open_, so the test
        // before GetMessageW ends the loop without waiting for another message.
        while (open_ && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }

    // Posting puts the close in the window's own queue, so it runs on the window's thread and
    // takes the same path as the user's click on the close button, leave question included.
    void requestClose() override { ::PostMessageW(window_, WM_CLOSE, 0, 0); }

    void* nativeHandle() override { return window_; }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // Null until createWindow stores the pointer, and again once the destructor clears it;
        // messages sent in those spans, such as those during CreateWindowExW, get the default
        // treatment.
        auto* self = reinterpret_cast<WebView2Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            switch (message) {
            case WM_SIZE:
                self->fitView();
                return 0;
            // Answered here and not passed on, because DefWindowProcW would destroy the window
            // before the page could be asked.
            case WM_CLOSE:
                self->onCloseAsked();
                return 0;
            case askQuestionsMessage:
                self->askPendingQuestions();
                return 0;
            // The frame has nothing to type into, so focus that returns to it, for example after
            // Alt+Tab, is handed to the view.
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
        // The class is registered once per process; a second window finds it there and goes on
        // with it.
        if (::RegisterClassExW(&windowType) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return fail(win32::lastFailure("RegisterClassExW"));
        window_ = ::CreateWindowExW(0, windowClass, win32::utf16FromUtf8(settings.title).c_str(), WS_OVERLAPPEDWINDOW,
                                    CW_USEDEFAULT, CW_USEDEFAULT, settings.outerWidth, settings.outerHeight, nullptr,
                                    nullptr, instance, nullptr);
        if (window_ == nullptr) return fail(win32::lastFailure("CreateWindowExW"));
        // From here the destructor is answerable for destroying the window, even if a later step
        // of open() fails.
        open_ = true;
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        icons_.setOn(window_);
        return {};
    }

    // Turns WebView2's asynchronous calls into plain steps: environment, then controller, then the
    // view taken from the controller. After each of the two calls pumpUntil runs messages until
    // the handler has stored its result.
    Status createView(HMODULE loader, const WindowSettings& settings) {
        const fs::path& userDataFolder = settings.userDataFolder;
        const auto create = reinterpret_cast<CreateEnvironment>(
            reinterpret_cast<void*>(::GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
        if (create == nullptr) return fail(windowUnavailableText());
        std::error_code error;
        // A folder that already exists is not an error here, so every start after the first passes
        // through unchanged.
        fs::create_directories(userDataFolder, error);
        if (error) return fail(Failure::withText(utf8FromPath(userDataFolder) + ": " + error.message()));
        // The pages are Spanish, so are the runtime's own dialogs and menus;
        // navigator.language follows too, as on Linux. Chromium's own fake
        // camera is for test builds only.
        const auto options = windows::environmentOptions({
            .language = L"es-ES",
            .browserArguments = settings.mockCameraForTests ? L"--use-fake-device-for-media-stream" : L"",
        });

        // Held by shared_ptr and captured by value: if the wait ends early and this function
        // returns, a late handler still writes to live memory and not to a dead stack frame.
        const auto environment = std::make_shared<Completion<ICoreWebView2Environment>>();
        const HRESULT started = create(
            nullptr, userDataFolder.c_str(), options.Get(),
            handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>(
                IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                [environment](HRESULT result, ICoreWebView2Environment* made) {
                    *environment = {true, result, made};
                    return S_OK;
                })
                .Get());
        // A refusal here means that the handler will not be called, so waiting for it would not
        // end. It is reported as a missing runtime, whereas a failure that arrives through the
        // handler keeps its own code.
        if (FAILED(started)) return fail(windowUnavailableText());
        pumpUntil(*environment);
        // Success without an object is refused as well, since the next step calls straight through
        // `made`.
        if (FAILED(environment->outcome) || !environment->made)
            return fail(viewFailure(environment->outcome, "CreateCoreWebView2Environment"));

        const auto controller = std::make_shared<Completion<ICoreWebView2Controller>>();
        // The controller becomes a child of window_, which is why the window has to exist first.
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
        // view_ is used without a test in the rest of the class, so open() must not go on without
        // it.
        if (FAILED(got) || !view_) return fail(viewFailure(got, "CoreWebView2"));

        ComPtr<ICoreWebView2Settings> viewSettings;
        if (SUCCEEDED(view_->get_Settings(&viewSettings)) && viewSettings) {
            // The pages are the whole program: no browser furniture.
            viewSettings->put_AreDevToolsEnabled(FALSE);
            viewSettings->put_AreDefaultContextMenusEnabled(FALSE);
            viewSettings->put_IsStatusBarEnabled(FALSE);
            // Takes away zooming with Ctrl and the wheel or the plus and minus keys.
            viewSettings->put_IsZoomControlEnabled(FALSE);
        }
        // fitView ignored the sizes that came in before there was a controller, so the view gets
        // its first bounds here.
        fitView();
        return {};
    }

    Status watchNavigation() {
        // Top-level and frame navigations alike stay on the window's origin.
        const auto keepToOrigin = [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* arguments) {
            // An address that cannot be read is cancelled like a foreign one: the failed call
            // settles the condition before isAllowedNavigation is reached.
            LPWSTR uri = nullptr;
            if (FAILED(arguments->get_Uri(&uri)) || !isAllowedNavigation(takeText(uri), allowedOrigin_))
                arguments->put_Cancel(TRUE);
            return S_OK;
        };
        using Starting = ICoreWebView2NavigationStartingEventHandler;
        // The same token is overwritten by each registration. None is taken back singly, so the
        // handlers stay for as long as the view does.
        EventRegistrationToken token{};
        HRESULT added = view_->add_NavigationStarting(
            handler<Starting, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>(
                IID_ICoreWebView2NavigationStartingEventHandler, keepToOrigin)
                .Get(),
            &token);
        // Each registration is tried only if the one before succeeded, so `added` still holds the
        // first failure when it is tested at the end.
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
        // The first call may have handed over a string before the second failed, so both pointers
        // go through takeText on this path too.
        if (FAILED(arguments->get_Source(&source)) || FAILED(arguments->get_WebMessageAsJson(&json))) {
            takeText(source);
            takeText(json);
            return;
        }
        // The origin comes from the view and not from the message's text, which the page writes
        // itself and could fill with anything.
        const auto origin = originOf(takeText(source));
        const std::string message = takeText(json);
        // Told apart before the text is read as a call, because the dropped files travel as
        // objects beside it and need `arguments`. A drop from another origin ends here without a
        // reply.
        if (message == windows::dropMessageJson) {
            if (origin == allowedOrigin_) deliverDrop(arguments);
            return;
        }
        const auto call = windows::readPageCall(message);
        // Text that is not a call carries no id to answer to, so it is dropped in silence.
        if (!call) return;
        // The call returns its Status directly, so the reply leaves within the same message; a
        // bound function that takes long holds up the window meanwhile.
        const Status outcome = bindings_.call(call->name, origin, call->arguments);
        // An empty optional stands for success and a text for failure; the id lets the page match
        // the reply to its call.
        const std::string reply =
            windows::replyJson(call->id, outcome ? std::nullopt : std::optional<std::string>(outcome.error().text()));
        view_->PostWebMessageAsJson(win32::utf16FromUtf8(reply).c_str());
    }

    // The set of names is final from here on; the scripts are in place before
    // the first document is created.
    Status installScripts() {
        // Frozen before names() is read, so the bridge script and the bindings cannot drift apart.
        bindings_.freeze();
        std::vector<std::string> scripts = {downloadNameRecorderScript(), windows::fileDropScript()};
        // With nothing bound the page gets no bridge script at all.
        if (const auto names = bindings_.names(); !names.empty()) scripts.push_back(windows::bridgeScript(names));
        if (!pageScript_.empty()) scripts.push_back(windows::afterParsing(pageScript_));
        for (const auto& script : scripts) {
            // Only `done` and `outcome` are used here; the id that WebView2 gives each script is
            // ignored, as no script is removed later.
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
            // Adding a script is asynchronous. Without this wait navigate() could start a document
            // that is created before the script is registered and so runs without it.
            pumpUntil(*added);
            if (FAILED(added->outcome)) return fail(viewFailure(added->outcome, "AddScriptToExecuteOnDocumentCreated"));
        }
        return {};
    }

    // The first of the dropped files the view can name by its path; the page
    // posted the dropped files as the message's objects.
    void deliverDrop(ICoreWebView2WebMessageReceivedEventArgs* arguments) {
        ComPtr<ICoreWebView2WebMessageReceivedEventArgs2> withObjects;
        ComPtr<ICoreWebView2ObjectCollectionView> objects;
        UINT32 count = 0;
        // Runtimes that do not offer this newer interface cannot pass objects along with a
        // message; the drop then does nothing.
        if (FAILED(arguments->QueryInterface(IID_ICoreWebView2WebMessageReceivedEventArgs2,
                                             reinterpret_cast<void**>(withObjects.GetAddressOf()))) ||
            FAILED(withObjects->get_AdditionalObjects(&objects)) || !objects || FAILED(objects->get_Count(&count)))
            return;
        // Objects that are not files or give no path are skipped. Of three objects where the first
        // has no path, the second is delivered and the third is not looked at.
        for (UINT32 index = 0; index < count; ++index) {
            ComPtr<IUnknown> object;
            ComPtr<ICoreWebView2File> file;
            LPWSTR path = nullptr;
            if (FAILED(objects->GetValueAtIndex(index, &object)) || !object ||
                FAILED(object->QueryInterface(IID_ICoreWebView2File, reinterpret_cast<void**>(file.GetAddressOf()))) ||
                FAILED(file->get_Path(&path)) || path == nullptr)
                continue;
            // Copied into `dropped` first, since the string belongs to this function and is freed
            // on the next line.
            const fs::path dropped(path);
            ::CoTaskMemFree(path);
            if (dropped.empty()) continue;
            if (dropHandler_) dropHandler_(dropped);
            // Ends the search at the first usable path, whether or not a handler has been set.
            return;
        }
    }

    Status watchPermissions() {
        EventRegistrationToken token{};
        const HRESULT added = view_->add_PermissionRequested(
            handler<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*,
                    ICoreWebView2PermissionRequestedEventArgs*>(
                IID_ICoreWebView2PermissionRequestedEventHandler,
                [this](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* arguments) {
                    onPermissionRequested(arguments);
                    return S_OK;
                })
                .Get(),
            &token);
        if (FAILED(added)) return fail(viewFailure(added, "PermissionRequested"));
        return {};
    }

    // The microphone is kept apart from the remaining kinds as user media, so permissionAnswer can
    // tell the two cases from each other; anything not listed counts as `other`.
    static PermissionKind kindOf(COREWEBVIEW2_PERMISSION_KIND kind) {
        switch (kind) {
            case COREWEBVIEW2_PERMISSION_KIND_CAMERA:
                return PermissionKind::camera;
            case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE:
                return PermissionKind::otherUserMedia;
            default:
                return PermissionKind::other;
        }
    }

    // Only the camera for the window's own pages goes to the user, later,
    // from the window's messages; the view waits on the deferral meanwhile.
    void onPermissionRequested(ICoreWebView2PermissionRequestedEventArgs* arguments) {
        // The answer holds for this request only: the next one asks again.
        ComPtr<ICoreWebView2PermissionRequestedEventArgs3> unsaved;
        // A runtime without this interface fails the query, and the request goes on without the
        // setting.
        if (SUCCEEDED(arguments->QueryInterface(IID_ICoreWebView2PermissionRequestedEventArgs3,
                                                reinterpret_cast<void**>(unsaved.GetAddressOf()))))
            unsaved->put_SavesInProfile(FALSE);
        // get_Uri is tried only if the kind could be read; when either fails, `read` is false and
        // the request is denied below.
        COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
        LPWSTR uri = nullptr;
        const bool read = SUCCEEDED(arguments->get_PermissionKind(&kind)) && SUCCEEDED(arguments->get_Uri(&uri));
        const std::string page = takeText(uri);
        ComPtr<ICoreWebView2Deferral> deferral;
        // The deferral is taken last, and only for a request that will be put to the user: once
        // taken, the view waits until Complete() is called. Any failure along the way ends in a
        // denial.
        if (!read || permissionAnswer(kindOf(kind), page, allowedOrigin_) == PermissionAnswer::deny ||
            FAILED(arguments->GetDeferral(&deferral)) || !deferral) {
            arguments->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
            return;
        }
        // The stored references keep the arguments and the deferral usable after this handler has
        // returned.
        pendingPermissions_.push_back({arguments, deferral});
        ::PostMessageW(window_, askQuestionsMessage, 0, 0);
    }

    // A question at a time: a second one waits until the first is answered.
    void askPendingQuestions() {
        // Messages dispatched while a question is up can lead back here. That inner call leaves at
        // once, and the outer loop finds the new request on its next turn.
        if (asking_) return;
        asking_ = true;
        // Two camera requests and a due leave question give three turns, the camera first; the
        // messages posted for the others then find nothing left to do. open_ is tested on each
        // turn because the window may go while a question is up.
        while (open_ && (!pendingPermissions_.empty() || leaveQuestionDue_)) {
            if (!pendingPermissions_.empty()) {
                // Copied and taken off the queue before asking, so requests that arrive meanwhile
                // line up behind it and this one is answered once.
                const PendingPermission request = pendingPermissions_.front();
                pendingPermissions_.pop_front();
                const bool allowed = windows::userAgrees(window_, cameraQuestion);
                // The state has to be set before Complete(), which is what lets the view go on and
                // act on it.
                request.arguments->put_State(allowed ? COREWEBVIEW2_PERMISSION_STATE_ALLOW
                                                     : COREWEBVIEW2_PERMISSION_STATE_DENY);
                request.deferral->Complete();
                continue;
            }
            // Cleared before asking; otherwise an answer of staying would bring the same question
            // back on the next turn.
            leaveQuestionDue_ = false;
            if (windows::userAgrees(window_, leaveQuestion)) {
                ::DestroyWindow(window_);
            } else {
                // Staying keeps the window; the next close asks again.
                closeAsked_ = false;
            }
        }
        asking_ = false;
    }

    // Called as the object goes. Each deferral is completed with a denial, so the view is not left
    // waiting for an answer that can no longer come.
    void refusePendingPermissions() {
        for (const auto& request : pendingPermissions_) {
            request.arguments->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
            request.deferral->Complete();
        }
        pendingPermissions_.clear();
    }

    // The page decides first: while its leave guard holds unfinished work,
    // the user is asked. A second close while the page has not answered, or
    // a page that cannot be asked, closes without asking.
    void onCloseAsked() {
        // Before the first navigation there is no page to ask. closeAsked_ stays set until the
        // user chooses to stay, so a close that arrives while the leave question is up also
        // destroys the window.
        if (!shown_ || closeAsked_) {
            ::DestroyWindow(window_);
            return;
        }
        closeAsked_ = true;
        const auto decide = [this, alive = std::weak_ptr<bool>(alive_)](HRESULT outcome, LPCWSTR json) {
            // The order of the tests counts: open_ and closeAsked_ are read through `this`, which
            // is valid only while alive_ has not expired.
            if (alive.expired() || !open_ || !closeAsked_) return S_OK;
            // Script results arrive as JSON, so the boolean true is the bare word. The string
            // "true" would come with its quotes and not match, and like a failed script it closes
            // the window.
            if (SUCCEEDED(outcome) && json != nullptr && std::wstring_view(json) == L"true") {
                leaveQuestionDue_ = true;
                ::PostMessageW(window_, askQuestionsMessage, 0, 0);
            } else {
                ::DestroyWindow(window_);
            }
            return S_OK;
        };
        const HRESULT started = view_->ExecuteScript(
            win32::utf16FromUtf8(windows::leaveProbeScript()).c_str(),
            handler<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
                IID_ICoreWebView2ExecuteScriptCompletedHandler, decide)
                .Get());
        // The handler will not run after a refused call, so without this the window would stay
        // open with closeAsked_ set.
        if (FAILED(started)) ::DestroyWindow(window_);
    }

    void fitView() {
        // Sizes come in before the controller is made, and there is nothing to fit then.
        if (!controller_ || !open_) return;
        RECT bounds{};
        ::GetClientRect(window_, &bounds);
        // The bounds are relative to the parent's client area, so a client area of 1200 by 800
        // gives 0, 0, 1200, 800 and the view fills it.
        controller_->put_Bounds(bounds);
    }

    // Set once; requestClose() may read it from any thread.
    HWND window_ = nullptr;
    // True from the creation of the window until WM_DESTROY. window_ keeps its old value after
    // that, so this flag tells whether the handle may still be used.
    bool open_ = false;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> view_;
    std::string allowedOrigin_;
    HostBindings bindings_;
    std::string pageScript_;
    std::function<void(const std::string&, const std::string&)> pageEventSent_;
    FileDropHandler dropHandler_;
    // Set by the first navigation that starts and not cleared again.
    bool shown_ = false;
    // WM_SETICON does not hand the icons over, so they must outlive the window; the destructor's
    // body destroys it before the members go.
    windows::WindowIcons icons_;
    std::unique_ptr<windows::DownloadKeeper> downloads_;
    // A request the view is holding back until its deferral is completed.
    struct PendingPermission {
        ComPtr<ICoreWebView2PermissionRequestedEventArgs> arguments;
        ComPtr<ICoreWebView2Deferral> deferral;
    };
    std::deque<PendingPermission> pendingPermissions_;
    bool asking_ = false;
    // The page has reported unfinished work and the user is still to be asked.
    bool leaveQuestionDue_ = false;
    // A close was asked of the page, which has not answered yet.
    bool closeAsked_ = false;
    // Answers still under way when the window goes find this expired.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The loader beside the program, never one found along the search path.
HMODULE loadLoader() {
    std::wstring path(MAX_PATH, L'\0');
    // GetModuleFileNameW cuts a path that does not fit and returns the buffer's size. A path of
    // 300 characters fills the first 260, the buffer grows to 520, and the second try returns 300,
    // to which the text is then trimmed.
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
    // The null folder passed below asks for the installed runtime and not for a copy shipped in a
    // folder of its own.
    const auto version = reinterpret_cast<AvailableVersion>(
        reinterpret_cast<void*>(::GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString")));
    if (version == nullptr) return false;
    LPWSTR found = nullptr;
    const HRESULT asked = version(nullptr, &found);
    // Worked out before the string is freed; CoTaskMemFree accepts the null left by a failed call.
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
    // S_FALSE, given when the thread was already set up the same way, counts as success.
    if (FAILED(apartment) && apartment != RPC_E_CHANGED_MODE) return fail(viewFailure(apartment, "CoInitializeEx"));
    const auto origin = originOf(settings.allowedOrigin);
    // Checked before the window exists, since navigation, messages and permissions are all judged
    // against this origin.
    if (!origin) return fail("Origen de la ventana no válido: «" + settings.allowedOrigin + "».");
    auto window = std::make_unique<WebView2Window>(settings, *origin);
    // If open() fails, `window` is destroyed on the way out and takes the half-built window with
    // it.
    FOLVENTO_TRY(window->open(loader, settings));
    return std::unique_ptr<BrowserWindow>(std::move(window));
}

}  // namespace folvento::platform
