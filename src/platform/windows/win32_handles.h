// Owners of the Win32, GDI, GDI+, spooler, CNG, WinHTTP and COM handles of
// the Windows floor, in the layer's one idiom (platform/unique_handle.h): each
// closes its handle when it goes, on every path.
#pragma once

#include <windows.h>
// After windows.h:
#include <bcrypt.h>
#include <objidl.h>
#include <unknwn.h>
#include <wincrypt.h>
#include <winhttp.h>
#include <winspool.h>
// After objidl.h, which the program's lean windows.h leaves out:
#include <gdiplus.h>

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
inline void CloseCertificateStore(void* store) {
  CertCloseStore(store, 0);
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
using UniqueCertificateChain = UniquePtr<const CERT_CHAIN_CONTEXT, CertFreeCertificateChain>;
using UniqueCertificateStore = UniquePtr<void, CloseCertificateStore>;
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

// GDI objects: fonts, brushes, pens, bitmaps.
template <class Object>
struct GdiObjectTraits {
  using Value = Object;
  static Value Invalid() noexcept { return nullptr; }
  static bool IsValid(Value object) noexcept { return object != nullptr; }
  static bool Close(Value object) noexcept { return DeleteObject(object) != 0; }
};
using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueBrush = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using UniquePen = UniqueHandle<GdiObjectTraits<HPEN>>;
using UniqueBitmap = UniqueHandle<GdiObjectTraits<HBITMAP>>;

// A device context of CreateCompatibleDC.
struct MemoryDcTraits {
  using Value = HDC;
  static Value Invalid() noexcept { return nullptr; }
  static bool IsValid(Value dc) noexcept { return dc != nullptr; }
  static bool Close(Value dc) noexcept { return DeleteDC(dc) != 0; }
};
using UniqueMemoryDc = UniqueHandle<MemoryDcTraits>;

// The whole screen's device context, GetDC(nullptr).
struct ScreenDcTraits {
  using Value = HDC;
  static Value Invalid() noexcept { return nullptr; }
  static bool IsValid(Value dc) noexcept { return dc != nullptr; }
  static bool Close(Value dc) noexcept { return ReleaseDC(nullptr, dc) != 0; }
};
using UniqueScreenDc = UniqueHandle<ScreenDcTraits>;

struct IconTraits {
  using Value = HICON;
  static Value Invalid() noexcept { return nullptr; }
  static bool IsValid(Value icon) noexcept { return icon != nullptr; }
  static bool Close(Value icon) noexcept { return DestroyIcon(icon) != 0; }
};
using UniqueIcon = UniqueHandle<IconTraits>;

struct WindowTraits {
  using Value = HWND;
  static Value Invalid() noexcept { return nullptr; }
  static bool IsValid(Value window) noexcept { return window != nullptr; }
  static bool Close(Value window) noexcept { return DestroyWindow(window) != 0; }
};
using UniqueWindow = UniqueHandle<WindowTraits>;

// A printer opened on the spooler.
struct PrinterTraits {
  using Value = HANDLE;
  static Value Invalid() noexcept { return nullptr; }
  static bool IsValid(Value printer) noexcept { return printer != nullptr; }
  static bool Close(Value printer) noexcept { return ClosePrinter(printer) != 0; }
};
using UniquePrinter = UniqueHandle<PrinterTraits>;

// GDI+: the library's session token and its objects.
struct GdiplusTokenTraits {
  using Value = ULONG_PTR;
  static Value Invalid() noexcept { return 0; }
  static bool IsValid(Value token) noexcept { return token != 0; }
  static bool Close(Value token) noexcept {
    Gdiplus::GdiplusShutdown(token);
    return true;
  }
};
using UniqueGdiplusToken = UniqueHandle<GdiplusTokenTraits>;
inline void DisposeGdiplusImage(Gdiplus::GpImage* image) {
  Gdiplus::DllExports::GdipDisposeImage(image);
}
using UniqueGdiplusBitmap = UniquePtr<Gdiplus::GpBitmap, DisposeGdiplusImage>;
using UniqueGdiplusGraphics =
    UniquePtr<Gdiplus::GpGraphics, Gdiplus::DllExports::GdipDeleteGraphics>;
using UniqueGdiplusImageAttributes =
    UniquePtr<Gdiplus::GpImageAttributes, Gdiplus::DllExports::GdipDisposeImageAttributes>;

// Selects an object into a device context for its lifetime, then puts back
// the one it replaced.
class ScopedSelection {
 public:
  ScopedSelection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~ScopedSelection() {
    if (previous_ != nullptr && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
  }
  ScopedSelection(const ScopedSelection&) = delete;
  ScopedSelection& operator=(const ScopedSelection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace tavrin::platform
