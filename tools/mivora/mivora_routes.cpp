/*
 * Maps a request to an answer by testing its path against a fixed sequence of routes, where the
 * first match wins. Paths taken from the shared constants are revealed once in the constructor,
 * and URL constants are reduced to their path. Update downloads are handed to an owned
 * UpdateDownloads built from the settings. The echo route and the containment answers take any
 * method, the content path takes only PUT, and every other route takes only GET or HEAD. Content
 * parses a form-encoded body, takes its origin from the Host header when that header looks like a
 * host name, and adds the credential and link id to the log note.
 */
#include "mivora_routes.h"

#include <fstream>
#include <iterator>

#include "common/mivora_constants.h"
#include "common/text.h"
#include "containment_routes.h"
#include "content_catalogue.h"
#include "sample_content.h"
#include "soak_content.h"
#include "update_downloads.h"

namespace tavrin::mivora_server {

namespace c = tavrin::constants;

namespace {

// The body is a one-member JSON object {"message": ...}, which the JSON library escapes.
MivoraAnswer JsonMessage(int status, std::string_view message) {
  return {status, "application/json", nlohmann::json{{"message", message}}.dump(), {}, {}};
}

MivoraAnswer Text(std::string contentType, std::string body) {
  return {200, std::move(contentType), std::move(body), {}, {}};
}

// A host name with an optional port, and nothing else.
bool IsHostHeader(std::string_view text) {
  if (text.empty()) return false;
  // Only letters, digits, '.', '-' and ':' pass. "Mivora.test:8443" is accepted, while anything
  // containing '/', '@' or a space is refused. The form of the port is not checked.
  for (const char ch : text) {
    const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                    (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == ':';
    if (!ok) return false;
  }
  return true;
}

bool IsDecimalId(std::string_view text) {
  // One leading '-' is allowed, so "-12" passes but "-" alone does not. There is no limit on
  // length.
  if (text.starts_with('-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

}  // namespace

// This is a linear scan that returns the first match in arrival order, so a header sent twice
// yields only its first value here.
std::string MivoraRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoreAsciiCase(key, name)) return value;
  }
  return {};
}

std::string UrlPath(std::string_view url) {
  const auto scheme = url.find("://");
  const auto hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  const auto pathStart = url.find('/', hostStart);
  if (pathStart == std::string_view::npos) return "/";
  std::string_view path = url.substr(pathStart);
  return std::string(path.substr(0, path.find('?')));
}

// Headers ("Accept","a") and ("accept","b") become {"accept":"a, b"}. The joined value assumes the
// earlier entry holds a string, which it always does here.
nlohmann::json HeadersToJson(const HeaderList& headers) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [name, value] : headers) {
    const std::string key = AsciiLower(name);
    if (object.contains(key)) {
      object[key] = object[key].get<std::string>() + ", " + value;
    } else {
      object[key] = value;
    }
  }
  return object;
}

// Members are initialised in declaration order and settings_ comes first, so updates_ reads
// settings_.updatesDir after the move has already filled it.
MivoraRoutes::MivoraRoutes(RouteSettings settings)
    : settings_(std::move(settings)),
      contentPath_(c::kContentPath.Reveal()),
      versionPath_(c::kVersionPath.Reveal()),
      defaultVersionPath_(UrlPath(c::kDefaultVersionUrl.Reveal())),
      pinListPath_(UrlPath(c::kPinListUrl.Reveal())),
      runtimeInstallerPath_(UrlPath(c::kRuntimeInstallerUrl.Reveal())),
      pinListSecret_(c::kPinListSecret.Reveal()),
      scriptPathPrefix_(UrlPath(c::kScriptUrlPrefix.Reveal())),
      startPagePath_(UrlPath(c::kStartPageUrl.Reveal())),
      updates_(std::make_unique<UpdateDownloads>(settings_.updatesDir)) {}

MivoraRoutes::~MivoraRoutes() = default;

MivoraAnswer MivoraRoutes::Answer(const MivoraRequest& request) const {
  const std::string& path = request.path;
  // The echo answers any method, so a client's headers can be seen for each.
  if (path == kEchoHeadersPath) {
    return Text("application/json", HeadersToJson(request.headers).dump());
  }
  // Containment answers are tried before any method check, so they may answer methods other than
  // GET.
  if (auto answer = ContainmentAnswer(request, settings_.pagesDir)) return *answer;
  if (path == contentPath_) {
    // The content path refuses every method but PUT before its body is looked at.
    if (request.method != "PUT") return JsonMessage(405, "Method not allowed.");
    return Content(request);
  }
  // HEAD is routed exactly like GET and gets the same answer object.
  const bool get = request.method == "GET" || request.method == "HEAD";
  if (!get) return JsonMessage(405, "Method not allowed.");

  if (path == "/") return Text("text/html; charset=utf-8", RootPageHtml());
  // Update downloads are matched before the remaining GET routes, so their paths take precedence
  // over them.
  if (auto update = updates_->Answer(request)) return std::move(*update);
  if (path == runtimeInstallerPath_) {
    std::ifstream file(settings_.runtimeInstaller, std::ios::binary);
    // The installer file is read whole on each request. An unset setting and an unopenable file
    // both give 404.
    if (settings_.runtimeInstaller.empty() || !file) return JsonMessage(404, "Not found.");
    return Text("application/octet-stream", std::string(std::istreambuf_iterator<char>(file),
                                                        std::istreambuf_iterator<char>()));
  }
  // Both version paths share one configured status and body, so --version-status affects both of
  // them.
  if (path == versionPath_ || path == defaultVersionPath_) {
    return {settings_.versionStatus, "application/json", settings_.versionAnswer, {}, {}};
  }
  if (path == pinListPath_) {
    // The header must equal the revealed secret exactly, including case, or the answer is 403.
    if (request.Header("X-Secret") != pinListSecret_) return JsonMessage(403, "Forbidden.");
    return Text("application/json", settings_.pinListAnswer);
  }
  // The text after the prefix must be a decimal id that DirectPageScript knows. Anything else
  // under this prefix, including a known id followed by more text, gets 404 here rather than
  // falling through.
  if (path.starts_with(scriptPathPrefix_)) {
    const std::string_view id = std::string_view(path).substr(scriptPathPrefix_.size());
    if (IsDecimalId(id)) {
      if (auto script = DirectPageScript(id)) return Text("application/javascript", *script);
    }
    return JsonMessage(404, "Not found.");
  }
  if (path == startPagePath_) return Text("text/html; charset=utf-8", StartPageHtml());
  if (path == kSecondPagePath) return Text("text/html; charset=utf-8", SecondPageHtml());
  if (path == kSamplePdfPath) return Text("application/pdf", settings_.samplePdf);
  // Unlike the script route, an unknown lesson name does not stop here. It falls through to the
  // later routes and normally ends in the final 404.
  if (path.starts_with(kLessonPathPrefix)) {
    if (auto file = LessonFileByName(std::string_view(path).substr(kLessonPathPrefix.size()))) {
      return Text(std::move(file->contentType), std::move(file->body));
    }
  }
  if (path == kRedirectPath) {
    // The Location is the full start-page URL, not only its path.
    return {302, "text/plain", "Found", {{"Location", c::kStartPageUrl.Reveal()}}, {}};
  }
  if (path.starts_with(kSlowPathPrefix)) return Text("text/plain", "slow answer\n");
  if (path == kBenchPagePath) return Text("text/html; charset=utf-8", BenchPageHtml());
  // SoakFile returns nothing for paths outside its own prefix, so other paths continue to the
  // image route.
  if (auto file = SoakFile(path, request.query)) {
    return Text(std::move(file->contentType), std::move(file->body));
  }
  // Every path under this prefix gets the same small image, whatever index it names, so all
  // kBenchImageCount requests succeed.
  if (path.starts_with(kBenchImagePrefix)) {
    return Text("image/svg+xml",
                "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                "<rect width='8' height='8' fill='#3498db'/></svg>");
  }
  return JsonMessage(404, "Not found.");
}

// A page with many small sub-resources, for measuring the request policy.
std::string MivoraRoutes::BenchPageHtml() {
  // The loop emits img tags for "/bench/img/0.svg" through "/bench/img/399.svg", each of which is
  // answered by the image route in Answer.
  std::string html =
      "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Many resources</title></head>"
      "<body>";
  for (int i = 0; i < kBenchImageCount; ++i) {
    html += "<img src='" + std::string(kBenchImagePrefix) + std::to_string(i) + ".svg'>";
  }
  html += "</body></html>";
  return html;
}

MivoraAnswer MivoraRoutes::Content(const MivoraRequest& request) const {
  // This is a prefix match, so a type such as "application/x-www-form-urlencoded; charset=UTF-8"
  // is accepted. The media type is checked (415) before the body is parsed (400).
  if (!request.Header("Content-Type").starts_with("application/x-www-form-urlencoded")) {
    return JsonMessage(415, "The content request must be form-encoded.");
  }
  auto parsed = ParseContentBody(request.body);
  if (!parsed) return JsonMessage(400, "Malformed content request.");
  const std::string host = request.Header("Host");
  if (IsHostHeader(host)) parsed->origin = "https://" + AsciiLower(host);
  const CatalogueAnswer answer = AnswerContentRequest(*parsed);
  MivoraAnswer out{answer.status, answer.contentType, answer.body, {}, {}};
  // The note carries the credential and link id as parsed, so each logged content request records
  // them.
  out.logNote = {{"credential", parsed->credential}, {"link_id", parsed->linkId}};
  return out;
}

}  // namespace tavrin::mivora_server
