// Failures travel as values: a Result holds either a value or an Error, whose
// code says what kind of failure it was (callers branch on it) and whose
// message says it for people (logs, diagnostic reasons, dialogs).
#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavrin {

enum class ErrorCode {
  kInvalidInput,  // malformed text, URL, file or answer
  kNotFound,      // a file, program, folder or key that is not there
  kIo,            // reading, writing, renaming or starting failed
  kUnavailable,   // the other side could not be reached or did not answer
  kTimeout,       // a limit on time passed
  kPinMismatch,   // a server presented a chain outside its pins
  kRefused,       // a rule of ours refused the action
  kHttpStatus,    // the server answered with a status that is not success
  kSignature,     // a signature or hash did not verify
  kCancelled,     // the user or the program stopped it
  kInternal,      // a broken invariant or a library failure
};

struct Error {
  ErrorCode code = ErrorCode::kInternal;
  std::string message;
  // The failing service's own number where it has one (the web host's 32-bit
  // failure code); 0 otherwise.
  std::int32_t nativeCode = 0;

  bool operator==(const Error&) const = default;
};

inline Error MakeError(ErrorCode code, std::string message) {
  return Error{code, std::move(message)};
}

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const {
    assert(!ok());
    return std::get<1>(state_);
  }
  T value_or(T fallback) const& { return ok() ? std::get<0>(state_) : std::move(fallback); }

 private:
  std::variant<T, Error> state_;
};

// A Result without a value: success, or the Error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), ok_(false) {}  // NOLINT: implicit

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const {
    assert(!ok_);
    return error_;
  }

 private:
  Error error_;
  bool ok_ = true;
};

inline Result<void> Ok() {
  return {};
}

}  // namespace tavrin
