#pragma once
// What every piece of the WebView2 backend needs of COM: WebView2 takes its
// handlers as objects of one interface each, all with one Invoke, and hands
// out text the caller frees.
#include <windows.h>

#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <string>

#include "core/failure.h"
#include "core/win32_text.h"

namespace folvento::platform::windows {

using Microsoft::WRL::ComPtr;

// The IUnknown part of an object of ours that offers one interface; the
// object goes with its last reference.
template <typename Interface>
class OneInterfaceObject : public Interface {
public:
    explicit OneInterfaceObject(const IID& id) : id_(id) {}
    OneInterfaceObject(const OneInterfaceObject&) = delete;
    OneInterfaceObject& operator=(const OneInterfaceObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) return E_POINTER;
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

protected:
    virtual ~OneInterfaceObject() = default;

private:
    const IID& id_;
    std::atomic<ULONG> references_ = 1;
};

// One COM callback object around a function.
template <typename Interface, typename... Arguments>
class Handler final : public OneInterfaceObject<Interface> {
public:
    Handler(const IID& id, std::function<HRESULT(Arguments...)> function)
        : OneInterfaceObject<Interface>(id), function_(std::move(function)) {}

    HRESULT STDMETHODCALLTYPE Invoke(Arguments... arguments) override { return function_(arguments...); }

private:
    std::function<HRESULT(Arguments...)> function_;
};

template <typename Interface, typename... Arguments, typename Function>
ComPtr<Interface> handler(const IID& id, Function function) {
    ComPtr<Interface> made;
    made.Attach(new Handler<Interface, Arguments...>(id, std::move(function)));
    return made;
}

// Text the view hands over, freed as WebView2 asks.
inline std::string takeText(LPWSTR text) {
    if (text == nullptr) return {};
    std::string result = win32::utf8FromUtf16(text);
    ::CoTaskMemFree(text);
    return result;
}

inline Failure viewFailure(HRESULT outcome, std::string_view step) {
    return win32::failureFromCode(static_cast<unsigned long>(outcome), step);
}

}  // namespace folvento::platform::windows
