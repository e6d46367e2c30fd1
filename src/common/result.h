// Failures travel as values: a Result holds either a value or an Error, whose
// code says what kind of failure it was (callers branch on it) and whose
// message says it for people (logs, diagnostic reasons, dialogs). A subsystem
// whose failures need more than a code and a text (the link reader's reasons)
// names its own error type as the second parameter.
#pragma once

#include <cassert>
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
  kInUse,         // held by another process (a lock)
  kInternal,      // a broken invariant or a library failure
};

struct Error {
  ErrorCode code = ErrorCode::kInternal;
  std::string message;

  bool operator==(const Error&) const = default;
};

inline Error MakeError(ErrorCode code, std::string message) {
  return Error{code, std::move(message)};
}

template <typename T, typename E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit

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

  const E& error() const {
    assert(!ok());
    return std::get<1>(state_);
  }
  T value_or(T fallback) const& { return ok() ? std::get<0>(state_) : std::move(fallback); }

 private:
  std::variant<T, E> state_;
};

// A Result without a value: success, or the error.
template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)), ok_(false) {}  // NOLINT: implicit

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const E& error() const {
    assert(!ok_);
    return error_;
  }

 private:
  E error_{};
  bool ok_ = true;
};

inline Result<void> Ok() {
  return {};
}

}  // namespace tavrin
