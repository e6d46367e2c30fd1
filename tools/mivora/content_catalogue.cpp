/*
 * This serves a fixed catalogue of content records keyed by link id, both well-formed and
 * deliberately broken ones. ParseContentBody splits a request body into credential and link id.
 * AnswerContentRequest first refuses an empty credential and then asks Lookup, answering 404 with
 * a message for unknown ids. Every JSON member name comes from the shared constants' Reveal(), so
 * the records use the same names the player reads.
 */
#include "content_catalogue.h"

#include <nlohmann/json.hpp>

#include "common/mivora_constants.h"
#include "soak_content.h"

namespace tavrin::mivora_server {

namespace c = tavrin::constants;
using nlohmann::json;

namespace {

constexpr std::string_view kVideoLink = "https://youtu.be/M7lc1UVf-VE?t=1";
constexpr std::string_view kMeetingLink = "https://us02web.zoom.us/j/123";
constexpr std::string_view kWatermark = "Learner 1042 - المتعلم 1042";

// Serialises the document and labels it as JSON, whatever the status.
CatalogueAnswer Json(int status, const json& doc) {
  return {status, "application/json", doc.dump()};
}

// Puts the record under the wrapper member; Lookup skips this for "lesson-html" to give a record
// at top level.
json Wrapped(json inner) {
  json doc = json::object();
  doc[c::kMemberWrapper.Reveal()] = std::move(inner);
  return doc;
}

json Message(std::string_view text) {
  return json{{"message", text}};
}

// The default origin is computed anew at each call. "lesson-pdf-here" passes the request's origin
// instead.
json PdfRecord(const std::string& origin = MivoraOrigin()) {
  return json{{c::kMemberType.Reveal(), "pdf"},
              {c::kMemberUrl.Reveal(), origin + "/content/sample-lesson.pdf"},
              {c::kMemberWatermarkText.Reveal(), kWatermark}};
}

json VideoRecord(json embedScriptId) {
  return json{{c::kMemberType.Reveal(), "video"},
              {c::kMemberVideoUrl.Reveal(), kVideoLink},
              {c::kMemberEmbedScriptId.Reveal(), std::move(embedScriptId)}};
}

json HtmlRecord(std::string_view watermark) {
  return json{{c::kMemberType.Reveal(), "html"},
              {c::kMemberUrl.Reveal(), MivoraOrigin() + "/content/lesson/index.html"},
              {c::kMemberWatermarkText.Reveal(), watermark}};
}

// Ids are matched literally, including "pdf&v=1+2" with its '&' and '+'. Broken cases include an
// array in the wrapper beside top-level PDF members, embed ids given as float, bool and string,
// and a numeric type. They also include a 500 with empty type and body, and a 200 carrying HTML
// instead of JSON.
std::optional<CatalogueAnswer> Lookup(std::string_view id, const std::string& origin) {
  // Answered inside the wrapper member unless said otherwise.
  if (id == "lesson-pdf" || id == "pdf&v=1+2") return Json(200, Wrapped(PdfRecord()));
  if (id == "lesson-pdf-here") {
    return Json(200, Wrapped(PdfRecord(origin.empty() ? MivoraOrigin() : origin)));
  }
  if (id == "lesson-html") return Json(200, HtmlRecord(kWatermark));  // top level
  if (id == "lesson-soak") {
    json record = HtmlRecord(kWatermark);
    record[c::kMemberUrl.Reveal()] = MivoraOrigin() + std::string(kSoakFirstPage);
    return Json(200, Wrapped(std::move(record)));
  }
  if (id == "lesson-pdf-hostile") {
    json record = PdfRecord();
    record[c::kMemberUrl.Reveal()] = MivoraOrigin() + "/content/lesson/hostile.html";
    return Json(200, Wrapped(std::move(record)));
  }
  if (id == "lesson-html-hostile") {
    json record = HtmlRecord(kWatermark);
    record[c::kMemberUrl.Reveal()] = MivoraOrigin() + "/content/lesson/hostile.html";
    return Json(200, Wrapped(std::move(record)));
  }
  if (id == "watermark-markup") {
    return Json(200, Wrapped(HtmlRecord("<b>Learner</b> & 'Co' \"1042\"\n</script>")));
  }
  if (id == "lesson-video") return Json(200, Wrapped(VideoRecord(7)));
  if (id == "lesson-meeting") {
    return Json(200, Wrapped({{c::kMemberType.Reveal(), "meeting"},
                              {c::kMemberUrl.Reveal(), kMeetingLink}}));
  }
  if (id == "record-empty") return Json(200, json::object());
  if (id == "wrapper-array") {
    json doc = PdfRecord();
    doc[c::kMemberWrapper.Reveal()] = json::array({1, 2});
    return Json(200, doc);
  }
  if (id == "embed-id-float") return Json(200, Wrapped(VideoRecord(2.9)));
  if (id == "embed-id-bool") return Json(200, Wrapped(VideoRecord(true)));
  if (id == "embed-id-string") return Json(200, Wrapped(VideoRecord("2")));
  if (id == "type-number") return Json(200, Wrapped({{c::kMemberType.Reveal(), 5}}));
  if (id == "link-expired") {
    return Json(404, Message("This content link has expired. انتهت صلاحية رابط المحتوى هذا."));
  }
  if (id == "not-found-html") {
    return CatalogueAnswer{404, "text/html", "<html><body><h1>Not Found</h1></body></html>"};
  }
  if (id == "server-error") return CatalogueAnswer{500, "", ""};
  if (id == "not-json") {
    return CatalogueAnswer{200, "text/html", "<html><body>Down for maintenance</body></html>"};
  }
  return std::nullopt;
}

}  // namespace

std::string MivoraOrigin() {
  const std::string url = c::kStartPageUrl.Reveal();
  const auto hostStart = url.find("://") + 3;
  return url.substr(0, url.find('/', hostStart));
}

// The body must begin with the credential piece. The link id is whatever follows the last id
// piece, so the credential may itself contain that piece. The split check refuses an id piece
// overlapping the prefix. An empty credential is allowed here, and origin is left empty.
std::optional<ContentRequest> ParseContentBody(std::string_view body) {
  const std::string credentialPiece = c::kContentBodyCredential.Reveal();
  const std::string idPiece = c::kContentBodyLinkId.Reveal();
  if (!body.starts_with(credentialPiece)) return std::nullopt;
  const auto split = body.rfind(idPiece);
  if (split == std::string_view::npos || split < credentialPiece.size()) return std::nullopt;
  return ContentRequest{
      std::string(body.substr(credentialPiece.size(), split - credentialPiece.size())),
      std::string(body.substr(split + idPiece.size())),
      {}};
}

// The credential is checked before Lookup, so an empty one gets the session-ended 404 for every
// link id.
CatalogueAnswer AnswerContentRequest(const ContentRequest& request) {
  if (request.credential.empty()) {
    return Json(404, Message("Your session has ended. Please sign in again. "
                             "انتهت جلستك. يرجى تسجيل الدخول مرة أخرى."));
  }
  if (auto answer = Lookup(request.linkId, request.origin)) return *answer;
  return Json(404, Message("This content link was not found. لم يتم العثور على رابط المحتوى هذا."));
}

}  // namespace tavrin::mivora_server
