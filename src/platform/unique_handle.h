// Ownership of C handles, one idiom for all of them: UniquePtr for a pointer
// a library frees with a function of its own, UniqueHandle for a handle that
// is a value (a file descriptor, a system handle) described by traits.
#pragma once

#include <memory>
#include <utility>

namespace tavrin::platform {

// Frees a pointer with `Free`; a null pointer is left alone.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* pointer) const noexcept {
    if (pointer != nullptr) Free(pointer);
  }
};

template <class T, auto Free>
using UniquePtr = std::unique_ptr<T, FreeWith<Free>>;

// Traits of a value handle:
//   using Value = ...;
//   static Value Invalid() noexcept;       // what an empty holder holds
//   static bool IsValid(Value) noexcept;   // a system may have several invalid values
//   static bool Close(Value) noexcept;     // false when the close failed
template <class Traits>
class UniqueHandle {
 public:
  using Value = typename Traits::Value;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Value value) noexcept : value_(value) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Value get() const noexcept { return value_; }
  bool valid() const noexcept { return Traits::IsValid(value_); }
  explicit operator bool() const noexcept { return valid(); }

  // Gives the handle up without closing it.
  [[nodiscard]] Value release() noexcept { return std::exchange(value_, Traits::Invalid()); }

  // Closes the handle held (a failure is not seen) and holds `value`.
  void reset(Value value = Traits::Invalid()) noexcept {
    const Value old = std::exchange(value_, value);
    if (Traits::IsValid(old)) Traits::Close(old);
  }

  // Closes now, so that a failed close (a full disk, for a file just
  // written) is seen. True when it closed cleanly or nothing was held.
  bool Close() noexcept {
    const Value old = release();
    return !Traits::IsValid(old) || Traits::Close(old);
  }

 private:
  Value value_ = Traits::Invalid();
};

}  // namespace tavrin::platform
