// The content request: which content a content link stands for.
#pragma once

#include <string>

#include "common/result.h"
#include "link/content_record.h"

namespace tavrin {

// The platform's record. Errors (see ContentRequestFailure): kPinMismatch
// when the platform's connection is intercepted; kHttpStatus or kUnavailable
// with the platform's (or the request layer's) text, which may be empty;
// kInvalidInput for an answer that is not a record; kInternal otherwise.
// Never throws.
Result<ContentRecord> GetContentData(const std::string& server, const std::string& contentLinkId,
                                     const std::string& credential);

}  // namespace tavrin
