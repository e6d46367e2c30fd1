// The COM plumbing of the stand-in's objects: reference counting and
// QueryInterface over one interface chain (the generated Unimplemented<I>
// answers the rest), one more reference to an object, finding the
// stand-in's own object behind an interface the host hands back, and the
// texts the SDK's calls hand back.
#pragma once

#include <windows.h>
// After windows.h:
#include <objbase.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/windows/win32_handles.h"
#include "webview2_unimplemented.h"

namespace tavrin::standin {

using platform::ComPtr;

// One more reference to object (null stays null).
template <class Interface>
ComPtr<Interface> Share(Interface* object) {
  if (object != nullptr) object->AddRef();
  return ComPtr<Interface>(object);
}

// Answered only by the stand-in's own objects, with the object itself: the
// stand-in reads what the host left on them without calls of the record.
// {5B0F3C52-6A1E-4C5D-9E5B-2D8C1F7A9E41}
inline constexpr GUID kStandInObject = {
    0x5b0f3c52, 0x6a1e, 0x4c5d, {0x9e, 0x5b, 0x2d, 0x8c, 0x1f, 0x7a, 0x9e, 0x41}};

class StandInObject {
 public:
  virtual ~StandInObject() = default;
};

// The stand-in's own Object behind interface, or null (the host's own
// object, or another kind).
template <class Object>
Object* Ours(IUnknown* object) {
  if (object == nullptr) return nullptr;
  void* found = nullptr;
  if (FAILED(object->QueryInterface(kStandInObject, &found)) || found == nullptr) return nullptr;
  auto* ours = static_cast<StandInObject*>(found);
  // The caller holds a reference already.
  dynamic_cast<IUnknown*>(ours)->Release();
  return dynamic_cast<Object*>(ours);
}

// A reference to object that copies: for work posted to the message loop.
template <class Interface>
std::shared_ptr<Interface> Keep(Interface* object) {
  if (object == nullptr) return nullptr;
  object->AddRef();
  return std::shared_ptr<Interface>(object, [](Interface* held) { held->Release(); });
}

// An object of the stand-in answering the interface chain of Interface.
template <class Interface>
class ComObject : public Unimplemented<Interface>, public StandInObject {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == kStandInObject) {
      *object = static_cast<StandInObject*>(this);
      AddRef();
      return S_OK;
    }
    if (iid == IID_IUnknown || Unimplemented<Interface>::InChain(iid)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

 protected:
  ComObject() = default;
  ~ComObject() override = default;

 private:
  std::atomic<ULONG> references_{1};
};

// A new object of the stand-in, holding its first reference.
template <class Object, class... Arguments>
ComPtr<Object> Make(Arguments&&... arguments) {
  return ComPtr<Object>(new Object(std::forward<Arguments>(arguments)...));
}

// Hands object out through a COM out-parameter, with a reference of its own.
template <class Interface, class Object>
HRESULT GiveOut(Object* object, Interface** out) {
  if (out == nullptr) return E_POINTER;
  *out = object;
  if (object != nullptr) object->AddRef();
  return S_OK;
}

std::wstring Wide(std::string_view text);
std::string Utf8(const wchar_t* text);
// A copy of text in CoTaskMemAlloc'd memory, as the SDK's string getters
// hand them out.
HRESULT GiveOutText(std::string_view text, LPWSTR* out);
// A text the engine handed out, freed: empty when result is a failure.
std::string TakeText(HRESULT result, LPWSTR text);

// What a string getter of an object gives, its copy freed; empty when the
// getter fails.
template <class Getter>
std::string ReadText(Getter getter) {
  LPWSTR text = nullptr;
  const HRESULT result = getter(&text);
  return TakeText(result, text);
}

}  // namespace tavrin::standin
