// Owners of the Win32, CNG, WinHTTP and COM handles of the Windows floor, in
// the layer's one idiom (platform/unique_handle.h): each closes its handle
// when it goes, on every path.
#pragma once

#include <windows.h>
// After windows.h:
#include <bcrypt.h>
#include <unknwn.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <type_traits>

#include "platform/unique_handle.h"

namespace tavrin::platform {

inline void CloseAlgorithm(BCRYPT_ALG_HANDLE provider) {
  BCryptCloseAlgorithmProvider(provider, 0);
}
inline void FreeLocal(void* memory) {
  LocalFree(memory);
}
inline void ReleaseCom(IUnknown* object) {
  object->Release();
}
inline void FreeGlobal(void* memory) {
  GlobalFree(memory);
}
inline void DeleteGdiObject(void* object) {
  DeleteObject(static_cast<HGDIOBJ>(object));
}

// The CNG handles are untyped pointers.
using UniqueAlgorithm = UniquePtr<void, CloseAlgorithm>;
using UniqueKey = UniquePtr<void, BCryptDestroyKey>;
using UniqueHash = UniquePtr<void, BCryptDestroyHash>;
using UniqueCertificate = UniquePtr<const CERT_CONTEXT, CertFreeCertificateContext>;
using UniqueLocalMemory = UniquePtr<void, FreeLocal>;
using UniqueInternet = UniquePtr<void, WinHttpCloseHandle>;
// Movable global memory (an HGLOBAL), as the clipboard takes it.
using UniqueGlobalMemory = UniquePtr<void, FreeGlobal>;
// A font, brush or bitmap of GDI.
template <class Object>
using UniqueGdiObject = UniquePtr<std::remove_pointer_t<Object>, DeleteGdiObject>;
// A drawing context made with CreateCompatibleDC.
using UniqueMemoryContext = UniquePtr<HDC__, DeleteDC>;
// A COM interface pointer that holds one reference.
template <class Interface>
using ComPtr = UniquePtr<Interface, ReleaseCom>;

// A kernel object: functions answer NULL or INVALID_HANDLE_VALUE for none.
struct KernelHandleTraits {
  using Value = HANDLE;
  static Value Invalid() noexcept { return nullptr; }
  static bool IsValid(Value handle) noexcept {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
  }
  static bool Close(Value handle) noexcept { return CloseHandle(handle) != 0; }
};
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;

struct RegistryKeyTraits {
  using Value = HKEY;
  static Value Invalid() noexcept { return nullptr; }
  static bool IsValid(Value key) noexcept { return key != nullptr; }
  static bool Close(Value key) noexcept { return RegCloseKey(key) == ERROR_SUCCESS; }
};
using UniqueRegistryKey = UniqueHandle<RegistryKeyTraits>;

}  // namespace tavrin::platform
