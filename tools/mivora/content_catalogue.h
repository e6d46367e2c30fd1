// The content links this local Mivora server knows, and the parsing of the
// form-encoded content request that asks for one of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrin::mivora_server {

struct ContentRequest {
  std::string credential;
  std::string linkId;
  std::string origin;  // "https://" + the host the request was sent to, when known
};

// The body is "<credential piece><credential><id piece><id>" with both values
// unencoded, so a credential may itself contain the id piece: the id starts
// after its LAST occurrence. Nothing when the body has not this shape.
std::optional<ContentRequest> ParseContentBody(std::string_view body);

struct CatalogueAnswer {
  int status = 200;
  std::string contentType;
  std::string body;
};

// The answer to a content request. An empty credential or an unknown id gets
// 404 with a JSON message; every non-empty credential is accepted.
CatalogueAnswer AnswerContentRequest(const ContentRequest& request);

// The platform's origin ("https://" + its main host) taken from the start
// page URL; the catalogue's sample URLs live there.
std::string MivoraOrigin();

}  // namespace tavrin::mivora_server
