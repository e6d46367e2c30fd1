/*
 * Maps failures from the link steps onto LinkFailure values and renders each one as its reason
 * text. The constructors pick a kind from an Error's code and message, or from a caught exception.
 */
#include "link/link_failure.h"

namespace tavrin {

std::string LinkFailureReason(const LinkFailure& failure) {
  switch (failure.kind) {
    case LinkFailureKind::kTooFewFields:
      return "split_failed_parts_" + std::to_string(failure.fieldCount);
    case LinkFailureKind::kEmptyField:
      return "decrypt_failed_empty_strings";
    case LinkFailureKind::kMivoraMessage:
      return "server:" + failure.text;
    case LinkFailureKind::kContentRequest:
      return "api_content_data_failed";
    case LinkFailureKind::kException:
      return "exception_" + failure.text;
    case LinkFailureKind::kUnknownException:
      return "unknown_exception";
    case LinkFailureKind::kIntercepted:
      return failure.text;
  }
  // Reached only for a value outside the enumeration, which is treated as a failure with no text.
  return "unknown_exception";
}

LinkFailure TooFewFields(std::size_t fieldCount) {
  return {LinkFailureKind::kTooFewFields, fieldCount, {}};
}

LinkFailure FailureOf(const Error& error) {
  if (error.message.empty()) return {LinkFailureKind::kUnknownException, 0, {}};
  return {LinkFailureKind::kException, 0, error.message};
}

LinkFailure ContentRequestFailure(const Error& error) {
  if (error.code == ErrorCode::kPinMismatch) {
    return {LinkFailureKind::kIntercepted, 0, error.message};
  }
  // e.g. kHttpStatus with an empty message falls through to kContentRequest, as does any other
  // code.
  const bool explained =
      error.code == ErrorCode::kHttpStatus || error.code == ErrorCode::kUnavailable;
  if (explained && !error.message.empty()) {
    return {LinkFailureKind::kMivoraMessage, 0, error.message};
  }
  return {LinkFailureKind::kContentRequest, 0, {}};
}

LinkFailure FailureOfException(const std::exception_ptr& error) {
  if (error) {
    try {
      // Rethrowing is the only way to reach what() through an exception_ptr. A std::exception with
      // an empty what() and any non-standard exception both end as kUnknownException.
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      const char* what = e.what();
      if (what != nullptr && *what != '\0') return {LinkFailureKind::kException, 0, what};
    } catch (...) {
    }
  }
  return {LinkFailureKind::kUnknownException, 0, {}};
}

}  // namespace tavrin
