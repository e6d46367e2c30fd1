// Turns a launch link into the content the player shows.
#pragma once

#include <string>

#include "link/link_failure.h"
#include "link/link_payload.h"

namespace tavrin {

class AppContext;

// On success the record's API base URL and content fields are set. On
// failure the API base URL may already be written. Never throws.
LinkResult<void> ParseSchemeArgs(const std::string& link, AppContext& context);

// Its two halves. The offline one: the link's fields decrypted, nothing sent.
LinkResult<LinkPayload> OpenLink(const std::string& link, const AppContext& context);
// The network one: the content the payload names, into the record.
LinkResult<void> ResolveLinkPayload(const LinkPayload& payload, AppContext& context);

}  // namespace tavrin
