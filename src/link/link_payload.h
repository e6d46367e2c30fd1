// The offline half of launch-link reading: splitting the prepared link text
// into its fields and opening their three envelopes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "link/link_failure.h"

namespace tavrin {

// The three decrypted link fields; all non-empty once produced.
struct LinkPayload {
  std::string credential;
  std::string contentLinkId;
  std::string server;
};

// PrepareLinkText, then the ':'-separated fields; fewer than three is
// kTooFewFields. Fields after the third are kept but unused.
LinkResult<std::vector<std::string>> SplitLinkFields(std::string_view link,
                                                     std::string_view schemeName);

// Opens fields 0, 1 and 2 in that order with the envelope key; the first
// envelope that does not open is the failure (kException with its text). An
// empty result is kEmptyField.
LinkResult<LinkPayload> DecryptLinkPayload(const std::vector<std::string>& fields,
                                           std::string_view key);

// SplitLinkFields followed by DecryptLinkPayload with the built-in key.
LinkResult<LinkPayload> ReadLinkPayload(std::string_view link, std::string_view schemeName);

}  // namespace tavrin
