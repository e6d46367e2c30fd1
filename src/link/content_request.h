// The content request: which content a content link stands for.
#pragma once

#include <optional>
#include <string>

#include "link/content_record.h"

namespace tavrin {

// Never throws; every internal error becomes an absent record. errorText
// receives the platform's (or the transport's) message on a failed request.
std::optional<ContentRecord> GetContentData(const std::string& server,
                                            const std::string& contentLinkId,
                                            const std::string& credential, std::string& errorText);

}  // namespace tavrin
