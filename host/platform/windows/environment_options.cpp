#include "platform/windows/environment_options.h"

namespace folvento::platform::windows {
namespace {

// Text handed out is the caller's to free with CoTaskMemFree; empty text is
// handed out as none.
HRESULT handOut(const std::wstring& text, LPWSTR* value) {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    if (text.empty()) return S_OK;
    *value = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (*value == nullptr) return E_OUTOFMEMORY;
    text.copy(*value, text.size());
    (*value)[text.size()] = L'\0';
    return S_OK;
}

class EnvironmentOptions final : public OneInterfaceObject<ICoreWebView2EnvironmentOptions> {
public:
    explicit EnvironmentOptions(const EnvironmentChoices& choices)
        : OneInterfaceObject(IID_ICoreWebView2EnvironmentOptions),
          language_(choices.language),
          browserArguments_(choices.browserArguments) {}

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return handOut(browserArguments_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        browserArguments_ = value != nullptr ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return handOut(language_, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
        language_ = value != nullptr ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return handOut(targetVersion_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        targetVersion_ = value != nullptr ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
        if (value == nullptr) return E_POINTER;
        *value = FALSE;
        return S_OK;
    }
    // Nothing here signs in anywhere.
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) override {
        return value ? E_INVALIDARG : S_OK;
    }

private:
    std::wstring language_;
    std::wstring browserArguments_;
    std::wstring targetVersion_ = FOLVENTO_WEBVIEW2_TARGET_RUNTIME;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> environmentOptions(const EnvironmentChoices& choices) {
    ComPtr<ICoreWebView2EnvironmentOptions> options;
    options.Attach(new EnvironmentOptions(choices));
    return options;
}

}  // namespace folvento::platform::windows
