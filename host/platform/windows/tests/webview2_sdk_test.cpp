// The WebView2 SDK as the cross build uses it: its header compiled by
// mingw-w64 (through the shim folder), and its real loader DLL, copied beside
// this program, called through the header's COM types.
#include <windows.h>

#include <WebView2.h>
#include <gtest/gtest.h>

namespace {

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR browserFolder, PCWSTR userDataFolder,
                                                     ICoreWebView2EnvironmentOptions* options,
                                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
using AvailableVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR browserFolder, LPWSTR* version);

// Counts what the loader does with the handler it is given.
class CompletedHandler final : public ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT, ICoreWebView2Environment*) override {
        ++invocations;
        return S_OK;
    }
    ULONG references = 1;
    int invocations = 0;
};

class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = ::LoadLibraryW(L"WebView2Loader.dll");
        ASSERT_NE(module_, nullptr) << "WebView2Loader.dll beside the test program, error " << ::GetLastError();
    }
    void TearDown() override {
        if (module_ != nullptr) ::FreeLibrary(module_);
    }
    template <typename Function>
    Function entry(const char* name) {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module_, name)));
    }
    HMODULE module_ = nullptr;
};

TEST_F(Loader, exports_the_entry_points_the_backend_looks_up) {
    EXPECT_NE(entry<CreateEnvironment>("CreateCoreWebView2EnvironmentWithOptions"), nullptr);
    EXPECT_NE(entry<AvailableVersion>("GetAvailableCoreWebView2BrowserVersionString"), nullptr);
}

// Wine has no Edge WebView2 Runtime: the loader says so at once, with the
// file-not-found result, and never calls the handler or keeps it.
TEST_F(Loader, without_a_runtime_both_calls_fail_at_once_with_file_not_found) {
    const auto version = entry<AvailableVersion>("GetAvailableCoreWebView2BrowserVersionString");
    const auto create = entry<CreateEnvironment>("CreateCoreWebView2EnvironmentWithOptions");
    ASSERT_NE(version, nullptr);
    ASSERT_NE(create, nullptr);
    LPWSTR found = nullptr;
    const HRESULT probed = version(nullptr, &found);
    if (SUCCEEDED(probed) && found != nullptr) {
        ::CoTaskMemFree(found);
        GTEST_SKIP() << "this system has a WebView2 runtime";
    }
    EXPECT_EQ(probed, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(found, nullptr);

    CompletedHandler handler;
    const HRESULT created = create(nullptr, nullptr, nullptr, &handler);
    EXPECT_EQ(created, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    EXPECT_EQ(handler.invocations, 0);
    EXPECT_EQ(handler.references, 1u);
}

}  // namespace
