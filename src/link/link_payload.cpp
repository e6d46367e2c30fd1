/*
 * Reads a launch link into its three decrypted fields. The link text is split on ':', the first
 * three fields are opened as envelopes with the built key, and any failure becomes a LinkFailure.
 */
#include "link/link_payload.h"

#include "link/envelope.h"
#include "link/envelope_key.h"
#include "link/link_text.h"

namespace tavrin {

LinkResult<std::vector<std::string>> SplitLinkFields(std::string_view link,
                                                     std::string_view schemeName) {
  std::vector<std::string> fields = SplitOn(PrepareLinkText(link, schemeName), ':');
  if (fields.size() < 3) return TooFewFields(fields.size());
  return fields;
}

LinkResult<LinkPayload> DecryptLinkPayload(const std::vector<std::string>& fields,
                                           std::string_view key) {
  // The count is checked here too, so this step holds on its own; fields after the third are
  // ignored.
  if (fields.size() < 3) return TooFewFields(fields.size());
  LinkPayload payload;
  // The field order is fixed as credential, content link id, server, and the first envelope that
  // fails stops the loop.
  std::string* const parts[] = {&payload.credential, &payload.contentLinkId, &payload.server};
  for (std::size_t i = 0; i < 3; ++i) {
    Result<std::string> opened = DecryptEnvelope(fields[i], key);
    if (!opened) return FailureOf(opened.error());
    *parts[i] = std::move(opened).value();
  }
  if (payload.credential.empty() || payload.contentLinkId.empty() || payload.server.empty()) {
    return LinkFailure{LinkFailureKind::kEmptyField, 0, {}};
  }
  return payload;
}

LinkResult<LinkPayload> ReadLinkPayload(std::string_view link, std::string_view schemeName) {
  LinkResult<std::vector<std::string>> fields = SplitLinkFields(link, schemeName);
  if (!fields) return fields.error();
  // The key is built only after the split succeeds, and it is wiped when this function returns.
  const EnvelopeKey key = BuildEnvelopeKey();
  return DecryptLinkPayload(*fields, key.Bytes());
}

}  // namespace tavrin
