// Test-only stand-in for WebView2Loader.dll: no Edge WebView2 Runtime can run
// here, so this gives the backend fake COM objects through the same two entry
// points, records what the backend does with them, and lets a test act as
// the page (navigating, opening windows, posting messages, dropping files,
// downloading, asking for permissions, answering scripts) through the
// FakeWebView2_* exports. Built from the SDK's C view of the interfaces, so
// only the slots the backend uses need a body; every other slot answers
// E_NOTIMPL (on x64 the caller cleans up, so one stub fits any signature).
#define CINTERFACE
#include <windows.h>

#include <WebView2.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

HRESULT STDMETHODCALLTYPE notImplemented() { return E_NOTIMPL; }
// Fills the settings slots: an option the backend sets reports success but is not recorded, and a
// getter reached this way leaves its out parameter unwritten.
HRESULT STDMETHODCALLTYPE accepted() { return S_OK; }

// Views the table as an array of pointers, so Table must hold function pointers and nothing else.
// Only null slots are filled; the call therefore comes last, after the real bodies are set in a
// zero-initialised table.
template <typename Table>
void fillRest(Table& table, HRESULT(STDMETHODCALLTYPE* stub)()) {
    auto** slots = reinterpret_cast<void**>(&table);
    for (std::size_t index = 0; index < sizeof(Table) / sizeof(void*); ++index)
        if (slots[index] == nullptr) slots[index] = reinterpret_cast<void*>(stub);
}

// The caller of a COM getter frees the text with CoTaskMemFree, so it must come from
// CoTaskMemAlloc. The terminator is copied too: "abc" takes 4 characters, 8 bytes. Gives null when
// the allocation fails.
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
    // What get_Source reports. It changes when a top-level navigation goes through, not when one
    // is merely requested or cancelled.
    std::wstring source;
    // Texts in call order, keyed by the names that record() is given and FakeWebView2_Recorded
    // looks up.
    std::map<std::string, std::vector<std::wstring>> lists;
    // The handler lists hold a reference to each entry, taken in keep(), so the pointers stay
    // usable after the backend releases its own.
    std::vector<ICoreWebView2NavigationStartingEventHandler*> navigationHandlers;
    std::vector<ICoreWebView2NavigationStartingEventHandler*> frameNavigationHandlers;
    std::vector<ICoreWebView2NewWindowRequestedEventHandler*> newWindowHandlers;
    std::vector<ICoreWebView2WebMessageReceivedEventHandler*> messageHandlers;
    std::vector<ICoreWebView2PermissionRequestedEventHandler*> permissionHandlers;
    std::vector<ICoreWebView2DownloadStartingEventHandler*> downloadHandlers;
    std::wstring browserArguments;
    std::wstring language;
    std::wstring targetVersion;
    RECT bounds{};
    BOOL visible = FALSE;
    bool closed = false;
};
// Replaced as a whole when an environment is created. scriptAnswer, permissionRequests and
// downloads lie outside it and carry over, so request and download numbers keep counting up across
// environments.
Recorded recorded;

// Completions arrive later on the calling thread's messages, as WebView2's do.
std::deque<std::function<void()>> pending;
void CALLBACK runPending(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    // The queue is emptied before the steps run: a step that calls later() then adds to a fresh
    // queue with its own timer, instead of growing the one being walked.
    auto due = std::move(pending);
    // A moved-from deque has no guaranteed content, so it is cleared explicitly.
    pending.clear();
    for (auto& step : due) step();
}
// Queues a step and starts a timer without a window, so the calling thread must dispatch messages
// or the step does not run. The first timer to fire runs everything queued so far in order; timers
// of the other steps may then find nothing. There is no lock, so all calls must come from one
// thread.
void later(std::function<void()> step) {
    pending.push_back(std::move(step));
    ::SetTimer(nullptr, 0, 0, runPending);
}

template <typename Object>
HRESULT queryOwn(Object* object, const IID& own, REFIID id, void** out) {
    // Hands out the same pointer for IUnknown and for the object's own interface. No reference is
    // added, because the fakes do not count them.
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, own)) {
        *out = object;
        return S_OK;
    }
    *out = nullptr;
    // The out pointer is cleared on refusal, as COM callers expect.
    return E_NOINTERFACE;
}

// --- Event arguments ------------------------------------------------------

struct NavigationStarting {
    // Must stay the first member: the table functions receive a pointer to this face and cast it
    // back to the whole struct. The other fakes below depend on the same layout.
    ICoreWebView2NavigationStartingEventArgs face;
    std::wstring uri;
    BOOL userInitiated;
    BOOL cancel = FALSE;
};
// Built once at program start. The functions are lambdas without captures, which convert to plain
// function pointers; state therefore has to come from the self pointer or from globals.
ICoreWebView2NavigationStartingEventArgsVtbl navigationStartingTable = [] {
    ICoreWebView2NavigationStartingEventArgsVtbl table{};
    table.QueryInterface = [](ICoreWebView2NavigationStartingEventArgs* self, REFIID id, void** out) {
        return queryOwn(self, IID_ICoreWebView2NavigationStartingEventArgs, id, out);
    };
    // Constant answers here and in the other tables: Release does not report 0 and frees nothing,
    // so the lifetime is decided by whoever created the object.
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
        // Kept in the arguments object, which navigationStarts reads after its handlers have
        // returned.
        reinterpret_cast<NavigationStarting*>(self)->cancel = value;
        return S_OK;
    };
    fillRest(table, notImplemented);
    return table;
}();

struct NewWindowRequested {
    ICoreWebView2NewWindowRequestedEventArgs face;
    std::wstring uri;
    // Stays FALSE unless a handler calls put_Handled; FakeWebView2_PageOpensWindow returns it to
    // the test.
    BOOL handled = FALSE;
};
// Offers the address and the handled flag. Other members, such as those for supplying a new
// window, answer E_NOTIMPL through fillRest.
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

// A File the page posts along with a message: the view knows its path.
struct DroppedFile {
    ICoreWebView2File face;
    std::wstring path;
};
// Answering to IID_ICoreWebView2File is what tells a posted file from another posted object, so
// the backend can ask for this interface before it reads a path.
ICoreWebView2FileVtbl fileTable = [] {
    ICoreWebView2FileVtbl table{};
    table.QueryInterface = [](ICoreWebView2File* self, REFIID id, void** out) {
        return queryOwn(self, IID_ICoreWebView2File, id, out);
    };
    table.AddRef = [](ICoreWebView2File*) -> ULONG { return 2; };
    table.Release = [](ICoreWebView2File*) -> ULONG { return 1; };
    table.get_Path = [](ICoreWebView2File* self, LPWSTR* path) {
        *path = copyText(reinterpret_cast<DroppedFile*>(self)->path);
        return S_OK;
    };
    fillRest(table, notImplemented);
    return table;
}();

struct Objects {
    ICoreWebView2ObjectCollectionView face;
    // Borrowed pointers; the poster of the message keeps the objects alive while the handlers run.
    std::vector<IUnknown*> items;
};
ICoreWebView2ObjectCollectionViewVtbl objectsTable = [] {
    ICoreWebView2ObjectCollectionViewVtbl table{};
    table.QueryInterface = [](ICoreWebView2ObjectCollectionView* self, REFIID id, void** out) {
        return queryOwn(self, IID_ICoreWebView2ObjectCollectionView, id, out);
    };
    table.AddRef = [](ICoreWebView2ObjectCollectionView*) -> ULONG { return 2; };
    table.Release = [](ICoreWebView2ObjectCollectionView*) -> ULONG { return 1; };
    table.get_Count = [](ICoreWebView2ObjectCollectionView* self, UINT32* count) {
        *count = static_cast<UINT32>(reinterpret_cast<Objects*>(self)->items.size());
        return S_OK;
    };
    table.GetValueAtIndex = [](ICoreWebView2ObjectCollectionView* self, UINT32 index, IUnknown** value) {
        const auto& items = reinterpret_cast<Objects*>(self)->items;
        // With 2 items, index 2 is refused and the out parameter is left as it was.
        if (index >= items.size()) return E_INVALIDARG;
        *value = items[index];
        return S_OK;
    };
    fillRest(table, notImplemented);
    return table;
}();

struct MessageReceived {
    ICoreWebView2WebMessageReceivedEventArgs2 face;
    std::wstring source;
    std::wstring json;
    // Null for a message posted without objects.
    Objects* objects = nullptr;
};
ICoreWebView2WebMessageReceivedEventArgs2Vtbl messageTable = [] {
    using Face = ICoreWebView2WebMessageReceivedEventArgs2;
    ICoreWebView2WebMessageReceivedEventArgs2Vtbl table{};
    table.QueryInterface = [](Face* self, REFIID id, void** out) {
        // The newer interface begins with the slots of the older one, so the same pointer serves
        // both. Passing id as its own match makes queryOwn accept it.
        if (IsEqualIID(id, IID_ICoreWebView2WebMessageReceivedEventArgs)) return queryOwn(self, id, id, out);
        return queryOwn(self, IID_ICoreWebView2WebMessageReceivedEventArgs2, id, out);
    };
    table.AddRef = [](Face*) -> ULONG { return 2; };
    table.Release = [](Face*) -> ULONG { return 1; };
    table.get_Source = [](Face* self, LPWSTR* source) {
        *source = copyText(reinterpret_cast<MessageReceived*>(self)->source);
        return S_OK;
    };
    table.get_WebMessageAsJson = [](Face* self, LPWSTR* json) {
        *json = copyText(reinterpret_cast<MessageReceived*>(self)->json);
        return S_OK;
    };
    table.get_AdditionalObjects = [](Face* self, ICoreWebView2ObjectCollectionView** objects) {
        // A message without objects still succeeds but yields a null collection, so success alone
        // does not mean that there is something to read.
        auto* own = reinterpret_cast<MessageReceived*>(self)->objects;
        *objects = own != nullptr ? &own->face : nullptr;
        return S_OK;
    };
    fillRest(table, notImplemented);
    return table;
}();

// --- Permission requests ----------------------------------------------------

struct Deferral {
    // Serves two purposes: the open answer to a permission request, and in
    // FakeWebView2_PagePostsFiles an object that does not answer as a file.
    ICoreWebView2Deferral face;
    // Read by FakeWebView2_PermissionAnswer to tell an open request from an answered one.
    bool completed = false;
};
ICoreWebView2DeferralVtbl deferralTable = [] {
    ICoreWebView2DeferralVtbl table{};
    table.QueryInterface = [](ICoreWebView2Deferral* self, REFIID id, void** out) {
        return queryOwn(self, IID_ICoreWebView2Deferral, id, out);
    };
    table.AddRef = [](ICoreWebView2Deferral*) -> ULONG { return 2; };
    table.Release = [](ICoreWebView2Deferral*) -> ULONG { return 1; };
    table.Complete = [](ICoreWebView2Deferral* self) {
        reinterpret_cast<Deferral*>(self)->completed = true;
        return S_OK;
    };
    fillRest(table, notImplemented);
    return table;
}();

// Made on the heap and kept in permissionRequests, because a host that takes a deferral sets its
// answer after the event call has returned.
struct PermissionRequest {
    ICoreWebView2PermissionRequestedEventArgs3 face;
    std::wstring uri;
    COREWEBVIEW2_PERMISSION_KIND kind;
    COREWEBVIEW2_PERMISSION_STATE state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
    // Starts as TRUE, so the test sees 0 for "saved" only when the host has turned saving off
    // itself.
    BOOL savesInProfile = TRUE;
    // Stays null when the host answers during the event and asks for no deferral.
    Deferral* deferral = nullptr;
};
ICoreWebView2PermissionRequestedEventArgs3Vtbl permissionTable = [] {
    using Face = ICoreWebView2PermissionRequestedEventArgs3;
    ICoreWebView2PermissionRequestedEventArgs3Vtbl table{};
    // Accepts both older argument interfaces besides its own, since the event is delivered under
    // the oldest type and newer members are reached by a query.
    table.QueryInterface = [](Face* self, REFIID id, void** out) {
        if (IsEqualIID(id, IID_ICoreWebView2PermissionRequestedEventArgs) ||
            IsEqualIID(id, IID_ICoreWebView2PermissionRequestedEventArgs2))
            return queryOwn(self, id, id, out);
        return queryOwn(self, IID_ICoreWebView2PermissionRequestedEventArgs3, id, out);
    };
    table.AddRef = [](Face*) -> ULONG { return 2; };
    table.Release = [](Face*) -> ULONG { return 1; };
    table.get_Uri = [](Face* self, LPWSTR* uri) {
        *uri = copyText(reinterpret_cast<PermissionRequest*>(self)->uri);
        return S_OK;
    };
    table.get_PermissionKind = [](Face* self, COREWEBVIEW2_PERMISSION_KIND* kind) {
        *kind = reinterpret_cast<PermissionRequest*>(self)->kind;
        return S_OK;
    };
    table.get_IsUserInitiated = [](Face*, BOOL* value) {
        *value = TRUE;
        return S_OK;
    };
    table.get_State = [](Face* self, COREWEBVIEW2_PERMISSION_STATE* state) {
        *state = reinterpret_cast<PermissionRequest*>(self)->state;
        return S_OK;
    };
    table.put_State = [](Face* self, COREWEBVIEW2_PERMISSION_STATE state) {
        reinterpret_cast<PermissionRequest*>(self)->state = state;
        return S_OK;
    };
    table.GetDeferral = [](Face* self, ICoreWebView2Deferral** deferral) {
        auto* request = reinterpret_cast<PermissionRequest*>(self);
        // The request remembers the deferral handed out last, and its completion is what counts as
        // the answer.
        request->deferral = new Deferral{{&deferralTable}};
        *deferral = &request->deferral->face;
        return S_OK;
    };
    table.put_SavesInProfile = [](Face* self, BOOL value) {
        reinterpret_cast<PermissionRequest*>(self)->savesInProfile = value;
        return S_OK;
    };
    table.get_SavesInProfile = [](Face* self, BOOL* value) {
        *value = reinterpret_cast<PermissionRequest*>(self)->savesInProfile;
        return S_OK;
    };
    fillRest(table, notImplemented);
    return table;
}();
// The position in this list is the request's number for the test. Entries are not removed, so a
// number stays good.
std::vector<PermissionRequest*> permissionRequests;

// --- Downloads --------------------------------------------------------------

struct Download {
    ICoreWebView2DownloadOperation face;
    std::wstring uri;
    // Starts as the path the view proposes; the host may replace it through put_ResultFilePath,
    // and FakeWebView2_DownloadEnds writes there.
    std::wstring resultPath;
    // Position plus one is the token. Removed handlers leave a null behind, so the tokens of the
    // others keep their meaning.
    std::vector<ICoreWebView2StateChangedEventHandler*> stateHandlers = {};
    COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
    // Set by Cancel on the operation and also by put_Cancel on the starting event, so the test
    // need not know which way the host chose.
    bool cancelled = false;
    bool handled = false;
};
ICoreWebView2DownloadOperationVtbl downloadTable = [] {
    using Face = ICoreWebView2DownloadOperation;
    ICoreWebView2DownloadOperationVtbl table{};
    table.QueryInterface = [](Face* self, REFIID id, void** out) {
        return queryOwn(self, IID_ICoreWebView2DownloadOperation, id, out);
    };
    table.AddRef = [](Face*) -> ULONG { return 2; };
    table.Release = [](Face*) -> ULONG { return 1; };
    table.add_StateChanged = [](Face* self, ICoreWebView2StateChangedEventHandler* handler,
                                EventRegistrationToken* token) {
        auto& handlers = reinterpret_cast<Download*>(self)->stateHandlers;
        // The reference is held until remove_StateChanged gives it back.
        handler->lpVtbl->AddRef(handler);
        handlers.push_back(handler);
        token->value = static_cast<__int64>(handlers.size());
        return S_OK;
    };
    table.remove_StateChanged = [](Face* self, EventRegistrationToken token) {
        auto& handlers = reinterpret_cast<Download*>(self)->stateHandlers;
        // Token 1 is index 0. Token 0 wraps to the largest size and fails the bounds check below,
        // and a second removal finds null, so both do nothing.
        const auto index = static_cast<std::size_t>(token.value - 1);
        if (index < handlers.size() && handlers[index] != nullptr) {
            handlers[index]->lpVtbl->Release(handlers[index]);
            handlers[index] = nullptr;
        }
        return S_OK;
    };
    table.get_Uri = [](Face* self, LPWSTR* uri) {
        *uri = copyText(reinterpret_cast<Download*>(self)->uri);
        return S_OK;
    };
    table.get_ResultFilePath = [](Face* self, LPWSTR* path) {
        *path = copyText(reinterpret_cast<Download*>(self)->resultPath);
        return S_OK;
    };
    table.get_State = [](Face* self, COREWEBVIEW2_DOWNLOAD_STATE* state) {
        *state = reinterpret_cast<Download*>(self)->state;
        return S_OK;
    };
    table.get_InterruptReason = [](Face* self, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* reason) {
        *reason = reinterpret_cast<Download*>(self)->reason;
        return S_OK;
    };
    table.Cancel = [](Face* self) {
        // Only notes the wish: state stays as it was and no state handler is called.
        reinterpret_cast<Download*>(self)->cancelled = true;
        return S_OK;
    };
    fillRest(table, notImplemented);
    return table;
}();

struct DownloadStarting {
    ICoreWebView2DownloadStartingEventArgs face;
    // The arguments last for the event alone, while the download they point to lives on in
    // downloads, so the host may keep the operation after its handler returns.
    Download* download;
};
ICoreWebView2DownloadStartingEventArgsVtbl downloadStartingTable = [] {
    using Face = ICoreWebView2DownloadStartingEventArgs;
    ICoreWebView2DownloadStartingEventArgsVtbl table{};
    // Answers to the base interface only.
    table.QueryInterface = [](Face* self, REFIID id, void** out) {
        return queryOwn(self, IID_ICoreWebView2DownloadStartingEventArgs, id, out);
    };
    table.AddRef = [](Face*) -> ULONG { return 2; };
    table.Release = [](Face*) -> ULONG { return 1; };
    table.get_DownloadOperation = [](Face* self, ICoreWebView2DownloadOperation** operation) {
        *operation = &reinterpret_cast<DownloadStarting*>(self)->download->face;
        return S_OK;
    };
    table.put_Cancel = [](Face* self, BOOL value) {
        reinterpret_cast<DownloadStarting*>(self)->download->cancelled = value != FALSE;
        return S_OK;
    };
    table.get_ResultFilePath = [](Face* self, LPWSTR* path) {
        *path = copyText(reinterpret_cast<DownloadStarting*>(self)->download->resultPath);
        return S_OK;
    };
    table.put_ResultFilePath = [](Face* self, LPCWSTR path) {
        // A null path is kept as an empty one, since a wstring cannot be built from null.
        reinterpret_cast<DownloadStarting*>(self)->download->resultPath = path != nullptr ? path : L"";
        return S_OK;
    };
    table.put_Handled = [](Face* self, BOOL value) {
        reinterpret_cast<DownloadStarting*>(self)->download->handled = value != FALSE;
        return S_OK;
    };
    fillRest(table, notImplemented);
    return table;
}();
// The position in this list is the download's number; nothing is taken out, so earlier numbers
// stay valid.
std::vector<Download*> downloads;

// --- The view, its settings, its controller and its environment -----------

struct Settings {
    ICoreWebView2Settings face;
};
ICoreWebView2SettingsVtbl settingsTable = [] {
    ICoreWebView2SettingsVtbl table{};
    // Newer settings interfaces are refused here, so a backend that queries for them gets
    // E_NOINTERFACE.
    table.QueryInterface = [](ICoreWebView2Settings* self, REFIID id, void** out) {
        return queryOwn(self, IID_ICoreWebView2Settings, id, out);
    };
    table.AddRef = [](ICoreWebView2Settings*) -> ULONG { return 2; };
    table.Release = [](ICoreWebView2Settings*) -> ULONG { return 1; };
    // Unlike the other tables, this one fills its open slots with success, so that turning options
    // on or off does not look like a failure to the backend.
    fillRest(table, accepted);
    return table;
}();
Settings settings{{&settingsTable}};

// Shared by the view's add_ functions. The token is the list's size after the insert, so the first
// handler gets 1 and 0 is not given out.
template <typename Handler>
HRESULT keep(std::vector<Handler*>& handlers, Handler* handler, EventRegistrationToken* token) {
    handler->lpVtbl->AddRef(handler);
    handlers.push_back(handler);
    token->value = static_cast<__int64>(handlers.size());
    return S_OK;
}

// A null text is stored as an empty entry, so that positions in the list still match the calls.
void record(const char* list, LPCWSTR text) { recorded.lists[list].push_back(text != nullptr ? text : L""); }

// What ExecuteScript's handlers receive as the script's value; none: never called.
std::optional<std::wstring> scriptAnswer = L"null";

// The view as its handlers are given it.
ICoreWebView2* viewFace();

// Fires NavigationStarting at the top-level or frame handlers; true when one cancelled.
bool navigationStarts(const std::wstring& uri, bool frame, BOOL userInitiated);

struct View {
    ICoreWebView2_4 face;
};
ICoreWebView2_4Vtbl viewTable = [] {
    ICoreWebView2_4Vtbl table{};
    // The three older view interfaces are accepted with the same pointer, because each version
    // adds its slots after those of the one before.
    table.QueryInterface = [](ICoreWebView2_4* self, REFIID id, void** out) {
        for (const IID* older : {&IID_ICoreWebView2, &IID_ICoreWebView2_2, &IID_ICoreWebView2_3})
            if (IsEqualIID(id, *older)) return queryOwn(self, id, id, out);
        return queryOwn(self, IID_ICoreWebView2_4, id, out);
    };
    table.AddRef = [](ICoreWebView2_4*) -> ULONG { return 2; };
    table.Release = [](ICoreWebView2_4*) -> ULONG { return 1; };
    table.get_Settings = [](ICoreWebView2_4*, ICoreWebView2Settings** out) {
        *out = &settings.face;
        return S_OK;
    };
    table.get_Source = [](ICoreWebView2_4*, LPWSTR* uri) {
        *uri = copyText(recorded.source);
        return S_OK;
    };
    // The request is recorded at once, but the NavigationStarting event comes through later(),
    // after the call has returned. A cancelled navigation therefore appears in "navigations" while
    // source keeps the previous address.
    table.Navigate = [](ICoreWebView2_4*, LPCWSTR uri) {
        record("navigations", uri);
        // Copied, because the caller's text need not exist any more when the queued step runs.
        const std::wstring address = uri;
        later([address] {
            if (!navigationStarts(address, false, FALSE)) recorded.source = address;
        });
        return S_OK;
    };
    table.add_NavigationStarting = [](ICoreWebView2_4*, ICoreWebView2NavigationStartingEventHandler* handler,
                                      EventRegistrationToken* token) {
        return keep(recorded.navigationHandlers, handler, token);
    };
    table.add_FrameNavigationStarting = [](ICoreWebView2_4*, ICoreWebView2NavigationStartingEventHandler* handler,
                                           EventRegistrationToken* token) {
        return keep(recorded.frameNavigationHandlers, handler, token);
    };
    table.add_NewWindowRequested = [](ICoreWebView2_4*, ICoreWebView2NewWindowRequestedEventHandler* handler,
                                      EventRegistrationToken* token) {
        return keep(recorded.newWindowHandlers, handler, token);
    };
    table.add_WebMessageReceived = [](ICoreWebView2_4*, ICoreWebView2WebMessageReceivedEventHandler* handler,
                                      EventRegistrationToken* token) {
        return keep(recorded.messageHandlers, handler, token);
    };
    table.AddScriptToExecuteOnDocumentCreated =
        [](ICoreWebView2_4*, LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
            record("documentScripts", script);
            if (handler != nullptr) {
                // Holds the handler until the queued call is done; the backend may release its own
                // reference as soon as this function returns.
                handler->lpVtbl->AddRef(handler);
                later([handler] {
                    // The script id is the same text for each script, so it cannot tell two of
                    // them apart.
                    handler->lpVtbl->Invoke(handler, S_OK, L"script");
                    handler->lpVtbl->Release(handler);
                });
            }
            return S_OK;
        };
    table.ExecuteScript = [](ICoreWebView2_4*, LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
        record("executedScripts", script);
        // A page that never answers keeps the handler waiting.
        if (handler != nullptr && scriptAnswer) {
            handler->lpVtbl->AddRef(handler);
            // The answer is copied now, so a FakeWebView2_AnswerScripts call made before the step
            // runs affects later scripts only.
            later([handler, answer = *scriptAnswer] {
                handler->lpVtbl->Invoke(handler, S_OK, answer.c_str());
                handler->lpVtbl->Release(handler);
            });
        }
        return S_OK;
    };
    table.add_PermissionRequested = [](ICoreWebView2_4*, ICoreWebView2PermissionRequestedEventHandler* handler,
                                       EventRegistrationToken* token) {
        return keep(recorded.permissionHandlers, handler, token);
    };
    table.add_DownloadStarting = [](ICoreWebView2_4*, ICoreWebView2DownloadStartingEventHandler* handler,
                                    EventRegistrationToken* token) {
        return keep(recorded.downloadHandlers, handler, token);
    };
    table.remove_DownloadStarting = [](ICoreWebView2_4*, EventRegistrationToken) { return S_OK; };
    // What the host sends to the page ends up in "replies"; no page receives it.
    table.PostWebMessageAsJson = [](ICoreWebView2_4*, LPCWSTR json) {
        record("replies", json);
        return S_OK;
    };
    fillRest(table, notImplemented);
    return table;
}();
View view{{&viewTable}};
// The view is stored as its newest supported interface, while handlers and the controller expect
// the oldest; the shared first slots make the cast work.
ICoreWebView2* viewFace() { return reinterpret_cast<ICoreWebView2*>(&view.face); }

// Calls the handlers directly, one after another, with one shared arguments object. A cancel does
// not stop the round, and a later handler sees the earlier one's value and may overwrite it. The
// object is on the stack, so handlers must not keep it.
bool navigationStarts(const std::wstring& uri, bool frame, BOOL userInitiated) {
    NavigationStarting arguments{{&navigationStartingTable}, uri, userInitiated};
    for (auto* handler : frame ? recorded.frameNavigationHandlers : recorded.navigationHandlers)
        handler->lpVtbl->Invoke(handler, viewFace(), &arguments.face);
    return arguments.cancel != FALSE;
}

struct Controller {
    ICoreWebView2Controller face;
};
// Visibility and bounds are plain stored values in recorded, where FakeWebView2_State reads them;
// no window is moved or shown.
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
        *out = viewFace();
        return S_OK;
    };
    table.Close = [](ICoreWebView2Controller*) {
        // Closing is only noted. The view and its handlers stay in place, so a test can still act
        // as the page afterwards.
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
            // A missing parent window fails at once, and the handler is then not called at all.
            if (!::IsWindow(parent)) return E_INVALIDARG;
            handler->lpVtbl->AddRef(handler);
            // The controller arrives after this function has returned, so the backend has to cope
            // with having none in between. It is the same global object each time.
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

// With no buffer the function returns the size it would need, terminator included: a value of "1"
// gives 2, and an unset variable gives 0. It is asked on each call, so a test can switch the
// runtime off and on within one process.
bool runtimeMissing() { return ::GetEnvironmentVariableW(L"FOLVENTO_FAKE_WEBVIEW2_NO_RUNTIME", nullptr, 0) != 0; }

}  // namespace

// --- The loader's own entry points ------------------------------------------

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR,
                                                                                                     LPWSTR* version) {
    *version = runtimeMissing() ? nullptr : copyText(L"156.0.0.0 fake");
    // The same error as from CreateCoreWebView2EnvironmentWithOptions, so both entry points agree
    // on whether a runtime is there.
    return runtimeMissing() ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) : S_OK;
}

// Starts a new record, copies the options into it and queues the completion. The result is
// therefore reported in two steps: S_OK here means accepted, and the environment itself comes
// through the handler.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // Checked before the reset below, so a failed attempt leaves the earlier record readable.
    if (runtimeMissing()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // Drops the handlers and texts of the environment before, so a test does not read what an
    // earlier one left.
    recorded = Recorded{};
    recorded.userDataFolder = userDataFolder != nullptr ? userDataFolder : L"";
    // Read as the real loader reads them: each through its getter, the text
    // then freed.
    if (options != nullptr) {
        // Calls one getter and takes over its text. A getter that fails or gives null yields an
        // empty string, and CoTaskMemFree accepts null, so one path covers all cases.
        const auto take = [](HRESULT (STDMETHODCALLTYPE* getter)(ICoreWebView2EnvironmentOptions*, LPWSTR*),
                             ICoreWebView2EnvironmentOptions* from) {
            LPWSTR text = nullptr;
            std::wstring taken = SUCCEEDED(getter(from, &text)) && text != nullptr ? text : L"";
            ::CoTaskMemFree(text);
            return taken;
        };
        recorded.browserArguments = take(options->lpVtbl->get_AdditionalBrowserArguments, options);
        recorded.language = take(options->lpVtbl->get_Language, options);
        recorded.targetVersion = take(options->lpVtbl->get_TargetCompatibleBrowserVersion, options);
    }
    // The reference bridges the time until the queued step has called the handler.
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
    // Runs at once, without later(), so the result is known on return. It counts as started by the
    // user, whereas the host's own Navigate does not.
    const bool cancelled = navigationStarts(uri, inFrame != 0, TRUE);
    // A frame's navigation leaves the address of the page as it is.
    if (!cancelled && inFrame == 0) recorded.source = uri;
    return cancelled ? 1 : 0;
}

// window.open(uri) or a link with a target; 1 when the host handled it without a window.
extern "C" __declspec(dllexport) int FakeWebView2_PageOpensWindow(const wchar_t* uri) {
    NewWindowRequested arguments{{&newWindowTable}, uri};
    // All handlers share one arguments object, so the flag is set if the last one to write it said
    // so.
    for (auto* handler : recorded.newWindowHandlers) handler->lpVtbl->Invoke(handler, viewFace(), &arguments.face);
    return arguments.handled ? 1 : 0;
}

// Delivers under the oldest arguments type, as the handler's signature demands; a handler that
// wants the posted objects has to query for the newer one. The handlers have finished when this
// returns.
void postMessage(MessageReceived& arguments) {
    for (auto* handler : recorded.messageHandlers)
        handler->lpVtbl->Invoke(handler, viewFace(), reinterpret_cast<ICoreWebView2WebMessageReceivedEventArgs*>(&arguments.face));
}

// chrome.webview.postMessage from a document of `source`, as WebView2 hands it over.
extern "C" __declspec(dllexport) void FakeWebView2_PagePosts(const wchar_t* source, const wchar_t* json) {
    // The objects member keeps its null default, so get_AdditionalObjects yields no collection.
    MessageReceived arguments{{&messageTable}, source, json};
    postMessage(arguments);
}

// chrome.webview.postMessageWithAdditionalObjects(json, files) from a
// document of `source`: `count` files of these paths, where an empty path
// stands for an object that is no file.
extern "C" __declspec(dllexport) void FakeWebView2_PagePostsFiles(const wchar_t* source, const wchar_t* json,
                                                                  const wchar_t* const* paths, int count) {
    // Answers to no interface but its own, as a folder handle would.
    static Deferral notAFile{{&deferralTable}};
    Objects objects{{&objectsTable}, {}};
    // A deque does not move its elements when it grows, so the addresses put into objects below
    // stay valid; a vector could reallocate and leave them dangling. The files go when this
    // function returns, so a handler must read the paths during the event.
    std::deque<DroppedFile> files;
    for (int index = 0; index < count; ++index) {
        // For the paths "a", "" and "b" the collection holds a file, another object and a file, in
        // that order.
        if (paths[index][0] == L'\0') {
            objects.items.push_back(reinterpret_cast<IUnknown*>(&notAFile.face));
            continue;
        }
        files.push_back(DroppedFile{{&fileTable}, paths[index]});
        objects.items.push_back(reinterpret_cast<IUnknown*>(&files.back().face));
    }
    MessageReceived arguments{{&messageTable}, source, json, &objects};
    postMessage(arguments);
}

// What every later ExecuteScript's handler receives (JSON), or null for a page
// that never answers.
extern "C" __declspec(dllexport) void FakeWebView2_AnswerScripts(const wchar_t* json) {
    // Applies to scripts executed from now on; an answer already queued keeps the text it was
    // given.
    scriptAnswer = json != nullptr ? std::optional<std::wstring>(json) : std::nullopt;
}

// A page of `uri` asks for `kind` (COREWEBVIEW2_PERMISSION_KIND); the request's number.
extern "C" __declspec(dllexport) int FakeWebView2_PageAsksPermission(const wchar_t* uri, int kind) {
    // Outlives this call on purpose, since the host may complete its deferral much later.
    auto* request = new PermissionRequest{{&permissionTable}, uri, static_cast<COREWEBVIEW2_PERMISSION_KIND>(kind)};
    permissionRequests.push_back(request);
    for (auto* handler : recorded.permissionHandlers)
        handler->lpVtbl->Invoke(handler, viewFace(),
                                reinterpret_cast<ICoreWebView2PermissionRequestedEventArgs*>(&request->face));
    // Numbers start at 0. The host may or may not have answered by now.
    return static_cast<int>(permissionRequests.size() - 1);
}

// Request `number` as the view would act on it: -1 while its deferral is
// open, else the state set (0 default, 1 allow, 2 deny); with "saved", 1 when
// the answer would be kept in the profile.
extern "C" __declspec(dllexport) int FakeWebView2_PermissionAnswer(int number, const char* what) {
    // at() throws for a number that was not given out; a negative one becomes a huge index and
    // throws as well.
    const auto* request = permissionRequests.at(static_cast<std::size_t>(number));
    // Asked before the deferral check, so it also answers while the request is open.
    if (std::string(what) == "saved") return request->savesInProfile ? 1 : 0;
    // Without a deferral the state counts as soon as the event is over.
    if (request->deferral != nullptr && !request->deferral->completed) return -1;
    return static_cast<int>(request->state);
}

// A download the page starts, which the view proposes to save as
// `proposedName` in its default folder; the download's number.
extern "C" __declspec(dllexport) int FakeWebView2_PageDownloads(const wchar_t* uri, const wchar_t* proposedName) {
    auto* download = new Download{{&downloadTable}, {}, {}};
    download->uri = uri;
    // The fixed folder is only text here; nothing is written until FakeWebView2_DownloadEnds
    // succeeds with reason 0.
    download->resultPath = std::wstring(L"C:\\users\\vista\\Downloads\\") + proposedName;
    downloads.push_back(download);
    DownloadStarting arguments{{&downloadStartingTable}, download};
    // The host can change the path, cancel or mark the download as handled during these calls, and
    // what it sets goes straight into the stored download.
    for (auto* handler : recorded.downloadHandlers) handler->lpVtbl->Invoke(handler, viewFace(), &arguments.face);
    return static_cast<int>(downloads.size() - 1);
}

// What the host made of download `number`: "path" its result path,
// "cancelled" or "handled" as "1" or "0".
extern "C" __declspec(dllexport) const wchar_t* FakeWebView2_Download(int number, const char* what) {
    const auto* download = downloads.at(static_cast<std::size_t>(number));
    const std::string name = what;
    // Points into the stored download, so the text must be used or copied before the path changes
    // again.
    if (name == "path") return download->resultPath.c_str();
    if (name == "cancelled") return download->cancelled ? L"1" : L"0";
    // Reached for any other name as well, so a misspelt one reads as "handled".
    return download->handled ? L"1" : L"0";
}

// The view ends download `number`: with reason 0 it writes `bytes` to the
// result path and completes; otherwise it is interrupted for that reason.
extern "C" __declspec(dllexport) void FakeWebView2_DownloadEnds(int number, const char* bytes, int reason) {
    auto* download = downloads.at(static_cast<std::size_t>(number));
    if (reason == 0) {
        // Replaces a file that is already at that path. The content is taken as zero-terminated
        // text, so it ends at the first zero byte.
        const HANDLE file = ::CreateFileW(download->resultPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            ::WriteFile(file, bytes, static_cast<DWORD>(std::strlen(bytes)), &written, nullptr);
            ::CloseHandle(file);
        }
        // The state is set before the handlers are told, as they learn the outcome by asking
        // get_State.
        download->state = COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED;
    } else {
        download->state = COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED;
        // Stored alongside the state for get_InterruptReason; a completed download keeps the
        // reason NONE.
        download->reason = static_cast<COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON>(reason);
    }
    // Walks a copy, so a handler that registers another one during its call cannot invalidate the
    // loop. Removed entries are null and are skipped.
    const auto handlers = download->stateHandlers;
    for (auto* handler : handlers)
        if (handler != nullptr) handler->lpVtbl->Invoke(handler, &download->face, nullptr);
}

// Entry `index` of a record ("navigations", "documentScripts",
// "executedScripts", "replies"), or "userDataFolder"; null past the end.
extern "C" __declspec(dllexport) const wchar_t* FakeWebView2_Recorded(const char* list, int index) {
    // The single texts behave like lists of one entry, so a test can read any name by counting up
    // until null.
    if (std::string(list) == "userDataFolder") return index == 0 ? recorded.userDataFolder.c_str() : nullptr;
    if (std::string(list) == "browserArguments") return index == 0 ? recorded.browserArguments.c_str() : nullptr;
    if (std::string(list) == "language") return index == 0 ? recorded.language.c_str() : nullptr;
    if (std::string(list) == "targetVersion") return index == 0 ? recorded.targetVersion.c_str() : nullptr;
    // An unknown name creates an empty list here and so gives null, not an error.
    const auto& entries = recorded.lists[list];
    // The sign is checked before the cast, since -1 would become a huge index. The pointer holds
    // until the list grows or a new environment resets the record.
    return index >= 0 && static_cast<std::size_t>(index) < entries.size() ? entries[index].c_str() : nullptr;
}

// "visible" and "closed" of the controller, "width" of its bounds.
extern "C" __declspec(dllexport) int FakeWebView2_State(const char* what) {
    const std::string name = what;
    if (name == "visible") return recorded.visible;
    if (name == "closed") return recorded.closed;
    // Left 10 and right 810 give 800; before any put_Bounds the width is 0.
    if (name == "width") return recorded.bounds.right - recorded.bounds.left;
    // No other name is known; -1 sets a misspelt one apart from a false flag.
    return -1;
}
