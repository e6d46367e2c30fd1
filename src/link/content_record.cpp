#include "link/content_record.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "common/mivora_constants.h"
#include "common/text.h"
#include "common/url_reading.h"

namespace tavrin {

namespace {

using Json = nlohmann::json;

// A present, non-null member must be a string; false means the record is
// unusable.
bool ReadString(const Json& doc, const std::string& name, std::string& field) {
  const auto it = doc.find(name);
  if (it == doc.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  field = it->get<std::string>();
  return true;
}

bool ReadScriptId(const Json& doc, const std::string& name, std::int32_t& field) {
  const auto it = doc.find(name);
  if (it == doc.end() || it->is_null()) return true;
  switch (it->type()) {
    case Json::value_t::boolean:
      field = it->get<bool>() ? 1 : 0;
      return true;
    case Json::value_t::number_integer:
      field = static_cast<std::int32_t>(it->get<std::int64_t>());  // keeps the low 32 bits
      return true;
    case Json::value_t::number_unsigned:
      field = static_cast<std::int32_t>(it->get<std::uint64_t>());
      return true;
    case Json::value_t::number_float: {
      const double value = std::trunc(it->get<double>());
      // Converting a double outside the int range is undefined; such an id
      // names no script.
      if (!(value >= std::numeric_limits<std::int32_t>::min() &&
            value <= std::numeric_limits<std::int32_t>::max())) {
        return false;
      }
      field = static_cast<std::int32_t>(value);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

std::string BuildContentRequestUrl(std::string_view server) {
  return BuildBaseUrl(server) + constants::kContentPath.Reveal();
}

std::string BuildContentRequestBody(std::string_view credential, std::string_view contentLinkId) {
  std::string body = constants::kContentBodyCredential.Reveal();
  body += credential;
  body += constants::kContentBodyLinkId.Reveal();
  body += contentLinkId;
  return body;
}

std::optional<ContentRecord> ParseContentRecord(std::string_view body) {
  const Json parsed = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  // Anything but an object is not an answer to the request, even if it is
  // valid JSON; reading it as an empty record would show nothing as success.
  if (!parsed.is_object()) return std::nullopt;

  const Json* doc = &parsed;
  const auto wrapper = parsed.find(constants::kMemberWrapper.Reveal());
  if (wrapper != parsed.end() && wrapper->is_object()) doc = &*wrapper;

  ContentRecord record;
  if (!ReadString(*doc, constants::kMemberType.Reveal(), record.type) ||
      !ReadString(*doc, constants::kMemberUrl.Reveal(), record.url) ||
      !ReadString(*doc, constants::kMemberVideoUrl.Reveal(), record.videoUrl) ||
      !ReadString(*doc, constants::kMemberWatermarkText.Reveal(), record.watermarkText) ||
      !ReadScriptId(*doc, constants::kMemberEmbedScriptId.Reveal(), record.embedScriptId)) {
    return std::nullopt;
  }
  return record;
}

std::string ContentErrorText(std::string_view body, std::string_view responseError) {
  const Json doc = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (doc.is_object()) {
    const auto message = doc.find("message");
    if (message != doc.end() && message->is_string() &&
        !message->get_ref<const std::string&>().empty()) {
      return message->get<std::string>();
    }
  }
  return std::string(responseError);
}

}  // namespace tavrin
