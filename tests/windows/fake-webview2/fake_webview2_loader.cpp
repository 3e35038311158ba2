// Test-only stand-in for WebView2Loader.dll: no Edge WebView2 Runtime can run
// here, so this gives the backend fake COM objects through the same two entry
// points, records what the backend does with them, and lets a test act as
// the page (navigating, opening windows, posting messages) through the
// FakeWebView2_* exports. Built from the SDK's C view of the interfaces, so
// only the slots the backend uses need a body; every other slot answers
// E_NOTIMPL (on x64 the caller cleans up, so one stub fits any signature).
#define CINTERFACE
#include <windows.h>

#include <WebView2.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

HRESULT STDMETHODCALLTYPE notImplemented() { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE accepted() { return S_OK; }

template <typename Table>
void fillRest(Table& table, HRESULT(STDMETHODCALLTYPE* stub)()) {
    auto** slots = reinterpret_cast<void**>(&table);
    for (std::size_t index = 0; index < sizeof(Table) / sizeof(void*); ++index)
        if (slots[index] == nullptr) slots[index] = reinterpret_cast<void*>(stub);
}

LPWSTR copyText(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy != nullptr) std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
    return copy;
}

// The fake's objects live for the process and count no references, so a test
// reads what happened to them after the backend let them go. What the backend
// did, and what it installed, for the test to read.
struct Recorded {
    std::wstring userDataFolder;
    std::wstring source;
    std::map<std::string, std::vector<std::wstring>> lists;
    std::vector<ICoreWebView2NavigationStartingEventHandler*> navigationHandlers;
    std::vector<ICoreWebView2NavigationStartingEventHandler*> frameNavigationHandlers;
    std::vector<ICoreWebView2NewWindowRequestedEventHandler*> newWindowHandlers;
    std::vector<ICoreWebView2WebMessageReceivedEventHandler*> messageHandlers;
    RECT bounds{};
    BOOL visible = FALSE;
    bool closed = false;
};
Recorded recorded;

// Completions arrive later on the calling thread's messages, as WebView2's do.
std::deque<std::function<void()>> pending;
void CALLBACK runPending(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    auto due = std::move(pending);
    pending.clear();
    for (auto& step : due) step();
}
void later(std::function<void()> step) {
    pending.push_back(std::move(step));
    ::SetTimer(nullptr, 0, 0, runPending);
}

template <typename Object>
HRESULT queryOwn(Object* object, const IID& own, REFIID id, void** out) {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, own)) {
        *out = object;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// --- Event arguments ------------------------------------------------------

struct NavigationStarting {
    ICoreWebView2NavigationStartingEventArgs face;
    std::wstring uri;
    BOOL userInitiated;
    BOOL cancel = FALSE;
};
ICoreWebView2NavigationStartingEventArgsVtbl navigationStartingTable = [] {
    ICoreWebView2NavigationStartingEventArgsVtbl table{};
    table.QueryInterface = [](ICoreWebView2NavigationStartingEventArgs* self, REFIID id, void** out) {
        return queryOwn(self, IID_ICoreWebView2NavigationStartingEventArgs, id, out);
    };
    table.AddRef = [](ICoreWebView2NavigationStartingEventArgs*) -> ULONG { return 2; };
    table.Release = [](ICoreWebView2NavigationStartingEventArgs*) -> ULONG { return 1; };
    table.get_Uri = [](ICoreWebView2NavigationStartingEventArgs* self, LPWSTR* uri) {
        *uri = copyText(reinterpret_cast<NavigationStarting*>(self)->uri);
        return S_OK;
    };
    table.get_IsUserInitiated = [](ICoreWebView2NavigationStartingEventArgs* self, BOOL* value) {
        *value = reinterpret_cast<NavigationStarting*>(self)->userInitiated;
        return S_OK;
    };
    table.get_Cancel = [](ICoreWebView2NavigationStartingEventArgs* self, BOOL* value) {
        *value = reinterpret_cast<NavigationStarting*>(self)->cancel;
        return S_OK;
    };
    table.put_Cancel = [](ICoreWebView2NavigationStartingEventArgs* self, BOOL value) {
        reinterpret_cast<NavigationStarting*>(self)->cancel = value;
        return S_OK;
    };
    fillRest(table, notImplemented);
    return table;
}();

struct NewWindowRequested {
    ICoreWebView2NewWindowRequestedEventArgs face;
    std::wstring uri;
    BOOL handled = FALSE;
};
ICoreWebView2NewWindowRequestedEventArgsVtbl newWindowTable = [] {
    ICoreWebView2NewWindowRequestedEventArgsVtbl table{};
    table.QueryInterface = [](ICoreWebView2NewWindowRequestedEventArgs* self, REFIID id, void** out) {
        return queryOwn(self, IID_ICoreWebView2NewWindowRequestedEventArgs, id, out);
    };
    table.AddRef = [](ICoreWebView2NewWindowRequestedEventArgs*) -> ULONG { return 2; };
    table.Release = [](ICoreWebView2NewWindowRequestedEventArgs*) -> ULONG { return 1; };
    table.get_Uri = [](ICoreWebView2NewWindowRequestedEventArgs* self, LPWSTR* uri) {
        *uri = copyText(reinterpret_cast<NewWindowRequested*>(self)->uri);
        return S_OK;
    };
    table.put_Handled = [](ICoreWebView2NewWindowRequestedEventArgs* self, BOOL value) {
        reinterpret_cast<NewWindowRequested*>(self)->handled = value;
        return S_OK;
    };
    table.get_Handled = [](ICoreWebView2NewWindowRequestedEventArgs* self, BOOL* value) {
        *value = reinterpret_cast<NewWindowRequested*>(self)->handled;
        return S_OK;
    };
    fillRest(table, notImplemented);
    return table;
}();

struct MessageReceived {
    ICoreWebView2WebMessageReceivedEventArgs face;
    std::wstring source;
    std::wstring json;
};
ICoreWebView2WebMessageReceivedEventArgsVtbl messageTable = [] {
    ICoreWebView2WebMessageReceivedEventArgsVtbl table{};
    table.QueryInterface = [](ICoreWebView2WebMessageReceivedEventArgs* self, REFIID id, void** out) {
        return queryOwn(self, IID_ICoreWebView2WebMessageReceivedEventArgs, id, out);
    };
    table.AddRef = [](ICoreWebView2WebMessageReceivedEventArgs*) -> ULONG { return 2; };
    table.Release = [](ICoreWebView2WebMessageReceivedEventArgs*) -> ULONG { return 1; };
    table.get_Source = [](ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* source) {
        *source = copyText(reinterpret_cast<MessageReceived*>(self)->source);
        return S_OK;
    };
    table.get_WebMessageAsJson = [](ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* json) {
        *json = copyText(reinterpret_cast<MessageReceived*>(self)->json);
        return S_OK;
    };
    fillRest(table, notImplemented);
    return table;
}();

// --- The view, its settings, its controller and its environment -----------

struct Settings {
    ICoreWebView2Settings face;
};
ICoreWebView2SettingsVtbl settingsTable = [] {
    ICoreWebView2SettingsVtbl table{};
    table.QueryInterface = [](ICoreWebView2Settings* self, REFIID id, void** out) {
        return queryOwn(self, IID_ICoreWebView2Settings, id, out);
    };
    table.AddRef = [](ICoreWebView2Settings*) -> ULONG { return 2; };
    table.Release = [](ICoreWebView2Settings*) -> ULONG { return 1; };
    fillRest(table, accepted);
    return table;
}();
Settings settings{{&settingsTable}};

template <typename Handler>
HRESULT keep(std::vector<Handler*>& handlers, Handler* handler, EventRegistrationToken* token) {
    handler->lpVtbl->AddRef(handler);
    handlers.push_back(handler);
    token->value = static_cast<__int64>(handlers.size());
    return S_OK;
}

void record(const char* list, LPCWSTR text) { recorded.lists[list].push_back(text != nullptr ? text : L""); }

// Fires NavigationStarting at the top-level or frame handlers; true when one cancelled.
bool navigationStarts(const std::wstring& uri, bool frame, BOOL userInitiated);

struct View {
    ICoreWebView2 face;
};
ICoreWebView2Vtbl viewTable = [] {
    ICoreWebView2Vtbl table{};
    table.QueryInterface = [](ICoreWebView2* self, REFIID id, void** out) {
        return queryOwn(self, IID_ICoreWebView2, id, out);
    };
    table.AddRef = [](ICoreWebView2*) -> ULONG { return 2; };
    table.Release = [](ICoreWebView2*) -> ULONG { return 1; };
    table.get_Settings = [](ICoreWebView2*, ICoreWebView2Settings** out) {
        *out = &settings.face;
        return S_OK;
    };
    table.get_Source = [](ICoreWebView2*, LPWSTR* uri) {
        *uri = copyText(recorded.source);
        return S_OK;
    };
    table.Navigate = [](ICoreWebView2*, LPCWSTR uri) {
        record("navigations", uri);
        const std::wstring address = uri;
        later([address] {
            if (!navigationStarts(address, false, FALSE)) recorded.source = address;
        });
        return S_OK;
    };
    table.add_NavigationStarting = [](ICoreWebView2*, ICoreWebView2NavigationStartingEventHandler* handler,
                                      EventRegistrationToken* token) {
        return keep(recorded.navigationHandlers, handler, token);
    };
    table.add_FrameNavigationStarting = [](ICoreWebView2*, ICoreWebView2NavigationStartingEventHandler* handler,
                                           EventRegistrationToken* token) {
        return keep(recorded.frameNavigationHandlers, handler, token);
    };
    table.add_NewWindowRequested = [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventHandler* handler,
                                      EventRegistrationToken* token) {
        return keep(recorded.newWindowHandlers, handler, token);
    };
    table.add_WebMessageReceived = [](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventHandler* handler,
                                      EventRegistrationToken* token) {
        return keep(recorded.messageHandlers, handler, token);
    };
    table.AddScriptToExecuteOnDocumentCreated =
        [](ICoreWebView2*, LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
            record("documentScripts", script);
            if (handler != nullptr) {
                handler->lpVtbl->AddRef(handler);
                later([handler] {
                    handler->lpVtbl->Invoke(handler, S_OK, L"script");
                    handler->lpVtbl->Release(handler);
                });
            }
            return S_OK;
        };
    table.ExecuteScript = [](ICoreWebView2*, LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
        record("executedScripts", script);
        if (handler != nullptr) {
            handler->lpVtbl->AddRef(handler);
            later([handler] {
                handler->lpVtbl->Invoke(handler, S_OK, L"null");
                handler->lpVtbl->Release(handler);
            });
        }
        return S_OK;
    };
    table.PostWebMessageAsJson = [](ICoreWebView2*, LPCWSTR json) {
        record("replies", json);
        return S_OK;
    };
    fillRest(table, notImplemented);
    return table;
}();
View view{{&viewTable}};

bool navigationStarts(const std::wstring& uri, bool frame, BOOL userInitiated) {
    NavigationStarting arguments{{&navigationStartingTable}, uri, userInitiated};
    for (auto* handler : frame ? recorded.frameNavigationHandlers : recorded.navigationHandlers)
        handler->lpVtbl->Invoke(handler, &view.face, &arguments.face);
    return arguments.cancel != FALSE;
}

struct Controller {
    ICoreWebView2Controller face;
};
ICoreWebView2ControllerVtbl controllerTable = [] {
    ICoreWebView2ControllerVtbl table{};
    table.QueryInterface = [](ICoreWebView2Controller* self, REFIID id, void** out) {
        return queryOwn(self, IID_ICoreWebView2Controller, id, out);
    };
    table.AddRef = [](ICoreWebView2Controller*) -> ULONG { return 2; };
    table.Release = [](ICoreWebView2Controller*) -> ULONG { return 1; };
    table.get_IsVisible = [](ICoreWebView2Controller*, BOOL* value) {
        *value = recorded.visible;
        return S_OK;
    };
    table.put_IsVisible = [](ICoreWebView2Controller*, BOOL value) {
        recorded.visible = value;
        return S_OK;
    };
    table.get_Bounds = [](ICoreWebView2Controller*, RECT* bounds) {
        *bounds = recorded.bounds;
        return S_OK;
    };
    table.put_Bounds = [](ICoreWebView2Controller*, RECT bounds) {
        recorded.bounds = bounds;
        return S_OK;
    };
    table.MoveFocus = [](ICoreWebView2Controller*, COREWEBVIEW2_MOVE_FOCUS_REASON) { return S_OK; };
    table.NotifyParentWindowPositionChanged = [](ICoreWebView2Controller*) { return S_OK; };
    table.get_CoreWebView2 = [](ICoreWebView2Controller*, ICoreWebView2** out) {
        *out = &view.face;
        return S_OK;
    };
    table.Close = [](ICoreWebView2Controller*) {
        recorded.closed = true;
        return S_OK;
    };
    fillRest(table, notImplemented);
    return table;
}();
Controller controller{{&controllerTable}};

struct Environment {
    ICoreWebView2Environment face;
};
ICoreWebView2EnvironmentVtbl environmentTable = [] {
    ICoreWebView2EnvironmentVtbl table{};
    table.QueryInterface = [](ICoreWebView2Environment* self, REFIID id, void** out) {
        return queryOwn(self, IID_ICoreWebView2Environment, id, out);
    };
    table.AddRef = [](ICoreWebView2Environment*) -> ULONG { return 2; };
    table.Release = [](ICoreWebView2Environment*) -> ULONG { return 1; };
    table.CreateCoreWebView2Controller =
        [](ICoreWebView2Environment*, HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
            if (!::IsWindow(parent)) return E_INVALIDARG;
            handler->lpVtbl->AddRef(handler);
            later([handler] {
                handler->lpVtbl->Invoke(handler, S_OK, &controller.face);
                handler->lpVtbl->Release(handler);
            });
            return S_OK;
        };
    fillRest(table, notImplemented);
    return table;
}();
Environment environment{{&environmentTable}};

bool runtimeMissing() { return ::GetEnvironmentVariableW(L"FOLVENTO_FAKE_WEBVIEW2_NO_RUNTIME", nullptr, 0) != 0; }

}  // namespace

// --- The loader's own entry points ------------------------------------------

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR,
                                                                                                     LPWSTR* version) {
    *version = runtimeMissing() ? nullptr : copyText(L"156.0.0.0 fake");
    return runtimeMissing() ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) : S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    if (runtimeMissing()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    recorded = Recorded{};
    recorded.userDataFolder = userDataFolder != nullptr ? userDataFolder : L"";
    handler->lpVtbl->AddRef(handler);
    later([handler] {
        handler->lpVtbl->Invoke(handler, S_OK, &environment.face);
        handler->lpVtbl->Release(handler);
    });
    return S_OK;
}

// --- What the tests use to act as the page and read the record -------------

// A navigation the page starts (a link, a script); 1 when the host cancelled it.
extern "C" __declspec(dllexport) int FakeWebView2_PageNavigates(const wchar_t* uri, int inFrame) {
    const bool cancelled = navigationStarts(uri, inFrame != 0, TRUE);
    if (!cancelled && inFrame == 0) recorded.source = uri;
    return cancelled ? 1 : 0;
}

// window.open(uri) or a link with a target; 1 when the host handled it without a window.
extern "C" __declspec(dllexport) int FakeWebView2_PageOpensWindow(const wchar_t* uri) {
    NewWindowRequested arguments{{&newWindowTable}, uri};
    for (auto* handler : recorded.newWindowHandlers) handler->lpVtbl->Invoke(handler, &view.face, &arguments.face);
    return arguments.handled ? 1 : 0;
}

// chrome.webview.postMessage from a document of `source`, as WebView2 hands it over.
extern "C" __declspec(dllexport) void FakeWebView2_PagePosts(const wchar_t* source, const wchar_t* json) {
    MessageReceived arguments{{&messageTable}, source, json};
    for (auto* handler : recorded.messageHandlers) handler->lpVtbl->Invoke(handler, &view.face, &arguments.face);
}

// Entry `index` of a record ("navigations", "documentScripts",
// "executedScripts", "replies"), or "userDataFolder"; null past the end.
extern "C" __declspec(dllexport) const wchar_t* FakeWebView2_Recorded(const char* list, int index) {
    if (std::string(list) == "userDataFolder") return index == 0 ? recorded.userDataFolder.c_str() : nullptr;
    const auto& entries = recorded.lists[list];
    return index >= 0 && static_cast<std::size_t>(index) < entries.size() ? entries[index].c_str() : nullptr;
}

// "visible" and "closed" of the controller, "width" of its bounds.
extern "C" __declspec(dllexport) int FakeWebView2_State(const char* what) {
    const std::string name = what;
    if (name == "visible") return recorded.visible;
    if (name == "closed") return recorded.closed;
    if (name == "width") return recorded.bounds.right - recorded.bounds.left;
    return -1;
}
