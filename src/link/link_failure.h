// Why a launch link could not be turned into content. Each kind has one
// reason text, produced by LinkFailureReason alone; every reason but the
// platform's message for the user ends up in a diagnostic code.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

#include "common/result.h"

namespace tavrin {

enum class LinkFailureKind {
  kTooFewFields,      // "split_failed_parts_" + fieldCount
  kEmptyField,        // "decrypt_failed_empty_strings"
  kMivoraMessage,     // "server:" + text; the text is shown to the user
  kContentRequest,    // "api_content_data_failed": no usable answer and no text
  kException,         // "exception_" + text: opening the link failed with this text
  kUnknownException,  // "unknown_exception": failed without a text
  kIntercepted,       // the platform's connection is intercepted; text: its
                      // diagnostic reason (net/interception.h), as it is
};

struct LinkFailure {
  LinkFailureKind kind = LinkFailureKind::kUnknownException;
  std::size_t fieldCount = 0;  // kTooFewFields
  std::string text;            // kMivoraMessage, kException, kIntercepted

  bool operator==(const LinkFailure&) const = default;
};

template <typename T>
using LinkResult = Result<T, LinkFailure>;

// The reason text of a failure, as above.
std::string LinkFailureReason(const LinkFailure& failure);

LinkFailure TooFewFields(std::size_t fieldCount);

// A failure of the link's own processing (an envelope that does not open):
// kException with the error's message, kUnknownException without one.
LinkFailure FailureOf(const Error& error);

// A failed content request (link/content_request.h): kIntercepted for
// kPinMismatch; kMivoraMessage when the platform or the request layer said
// why (kHttpStatus or kUnavailable with a message); otherwise kContentRequest.
LinkFailure ContentRequestFailure(const Error& error);

// An exception that escaped: kException with its what() text when it has
// one, kUnknownException otherwise.
LinkFailure FailureOfException(const std::exception_ptr& error);

}  // namespace tavrin
