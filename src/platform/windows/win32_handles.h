// Owners of the Win32 and CNG handles the Windows floor uses: each closes its
// handle when it goes, on every path.
#pragma once

#include <windows.h>
// After windows.h:
#include <bcrypt.h>
#include <wincrypt.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace tavrin::platform {

// A pointer-like handle released by `Free`.
template <auto Free>
struct ReleaseWith {
  template <typename T>
  void operator()(T* handle) const noexcept {
    if (handle != nullptr) Free(handle);
  }
};
template <typename Handle, auto Free>
using UniqueWin32 = std::unique_ptr<std::remove_pointer_t<Handle>, ReleaseWith<Free>>;

inline void CloseAlgorithm(BCRYPT_ALG_HANDLE provider) {
  BCryptCloseAlgorithmProvider(provider, 0);
}
inline void FreeLocal(void* memory) {
  LocalFree(memory);
}
inline void FreeCertificate(PCCERT_CONTEXT certificate) {
  CertFreeCertificateContext(certificate);
}

using UniqueAlgorithm = UniqueWin32<BCRYPT_ALG_HANDLE, CloseAlgorithm>;
using UniqueKey = UniqueWin32<BCRYPT_KEY_HANDLE, BCryptDestroyKey>;
using UniqueHash = UniqueWin32<BCRYPT_HASH_HANDLE, BCryptDestroyHash>;
using UniqueCertificate = std::unique_ptr<const CERT_CONTEXT, ReleaseWith<FreeCertificate>>;
using UniqueLocalMemory = UniqueWin32<void*, FreeLocal>;

// A kernel object handle; both NULL and INVALID_HANDLE_VALUE hold nothing.
class UniqueFileHandle {
 public:
  explicit UniqueFileHandle(HANDLE handle = nullptr)
      : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~UniqueFileHandle() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  UniqueFileHandle(UniqueFileHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueFileHandle& operator=(UniqueFileHandle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  UniqueFileHandle(const UniqueFileHandle&) = delete;
  UniqueFileHandle& operator=(const UniqueFileHandle&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HANDLE handle_;
};

}  // namespace tavrin::platform
