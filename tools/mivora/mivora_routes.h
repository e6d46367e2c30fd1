// What the local Mivora server answers, independent of the HTTP library: a
// request in, an answer out.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::mivora_server {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct MivoraRequest {
  std::string method;
  std::string path;   // as sent, not percent-decoded
  std::string query;  // the text after '?', as sent
  HeaderList headers;
  std::string body;

  // First value of a header, name compared without case; empty when absent.
  std::string Header(std::string_view name) const;
};

struct MivoraAnswer {
  int status = 200;
  std::string contentType;
  std::string body;
  HeaderList headers;
  nlohmann::json logNote;  // extra members for this request's log line
};

struct RouteSettings {
  std::string versionAnswer;
  int versionStatus = 200;
  std::string pinListAnswer;
  std::string samplePdf;
  std::string pagesDir;    // static test pages under /pages/; empty: none
  std::string updatesDir;  // packages served under /updates/; empty: none
  // Served as the web engine's runtime installer from its publisher's host;
  // empty: none (404).
  std::string runtimeInstaller;
};

class UpdateDownloads;

class MivoraRoutes {
 public:
  explicit MivoraRoutes(RouteSettings settings);
  ~MivoraRoutes();

  MivoraAnswer Answer(const MivoraRequest& request) const;

  // The benchmark page: kBenchImageCount images, each its own request.
  static constexpr std::string_view kBenchPagePath = "/bench/many.html";
  static constexpr std::string_view kBenchImagePrefix = "/bench/img/";
  static constexpr int kBenchImageCount = 400;
  static std::string BenchPageHtml();

 private:
  MivoraAnswer Content(const MivoraRequest& request) const;

  RouteSettings settings_;
  std::string contentPath_;
  std::string versionPath_;
  std::string defaultVersionPath_;
  std::string pinListPath_;
  std::string runtimeInstallerPath_;
  std::string pinListSecret_;
  std::string scriptPathPrefix_;
  std::string startPagePath_;
  std::unique_ptr<UpdateDownloads> updates_;
};

// The path of an absolute URL ("/" when it has none), without its query.
std::string UrlPath(std::string_view url);

// The headers as a JSON object, names lower-cased (HTTP names carry no case);
// a repeated header's values are joined with ", ".
nlohmann::json HeadersToJson(const HeaderList& headers);

// Paths served besides those named by the shared constants.
inline constexpr std::string_view kSecondPagePath = "/desktop/next";
inline constexpr std::string_view kSamplePdfPath = "/content/sample-lesson.pdf";
inline constexpr std::string_view kLessonPathPrefix = "/content/lesson/";
inline constexpr std::string_view kRedirectPath = "/redirect";
inline constexpr std::string_view kEchoHeadersPath = "/echo-headers";
inline constexpr std::string_view kSlowPathPrefix = "/slow/";

}  // namespace tavrin::mivora_server
