// The small COM pieces the WebView2 host builds on: handler objects whose
// Invoke calls a function, references taken from and handed to the engine,
// and its strings.
#pragma once

#include <windows.h>
// After windows.h:
#include <objbase.h>
// The SDK's interfaces, after the system's:
#include <WebView2.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "platform/windows/win32_handles.h"

namespace tavrin::platform::webview2 {

namespace detail {

template <typename Method>
struct InvokeSignature;
template <typename Class, typename... Args>
struct InvokeSignature<HRESULT (STDMETHODCALLTYPE Class::*)(Args...)> {
  using Function = std::function<HRESULT(Args...)>;
};

template <typename Interface, typename Function>
class Handler;

// One interface (and IUnknown), reference-counted, calling fn on Invoke.
// No exception leaves Invoke: the engine calls it.
template <typename Interface, typename... Args>
class Handler<Interface, std::function<HRESULT(Args...)>> final : public Interface {
 public:
  Handler(const IID& iid, std::function<HRESULT(Args...)> fn) : iid_(iid), fn_(std::move(fn)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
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
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    try {
      return fn_ ? fn_(args...) : S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }

 private:
  ~Handler() = default;

  const IID iid_;
  std::function<HRESULT(Args...)> fn_;
  std::atomic<ULONG> references_{1};
};

}  // namespace detail

// A handler object of Interface (whose IID is iid) calling fn; the caller
// holds the one reference.
template <typename Interface, typename Fn>
ComPtr<Interface> MakeHandler(const IID& iid, Fn fn) {
  using Function = typename detail::InvokeSignature<decltype(&Interface::Invoke)>::Function;
  return ComPtr<Interface>(new detail::Handler<Interface, Function>(iid, Function(std::move(fn))));
}

// A further reference to object (null stays null).
template <typename Interface>
ComPtr<Interface> Share(Interface* object) {
  if (object) object->AddRef();
  return ComPtr<Interface>(object);
}

// The object's Interface (whose IID is iid), when it has one.
template <typename Interface>
ComPtr<Interface> QueryAs(IUnknown* object, const IID& iid) {
  Interface* raw = nullptr;
  if (!object || FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&raw)))) {
    return ComPtr<Interface>();
  }
  return ComPtr<Interface>(raw);
}

// A string the engine allocated: ours to free.
using EngineString = UniquePtr<wchar_t, CoTaskMemFree>;

// Reads a string property through getter, freeing the engine's copy; empty
// when the call fails.
template <typename Getter>
std::wstring ReadString(Getter getter) {
  LPWSTR raw = nullptr;
  const HRESULT result = getter(&raw);
  const EngineString owned(raw);
  if (FAILED(result) || !raw) return std::wstring();
  return std::wstring(raw);
}

}  // namespace tavrin::platform::webview2
