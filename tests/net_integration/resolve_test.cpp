// Content request, version check and link resolution against the local Mivora
// server, inside the sandbox.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/app_context.h"
#include "common/mivora_constants.h"
#include "link/content_request.h"
#include "link/parse_scheme_args.h"
#include "mivora_process.h"
#include "net/pin_store.h"
#include "net/pinning.h"
#include "net/version_check.h"

namespace tavrin {
namespace {

using testing::ReadRequestLog;
using testing::SandboxLogPath;
using testing::ScopedMivoraServer;

constexpr char kServer[] = "https://learn.mivora.example";

std::string Run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  std::string out;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string Mint(const std::string& link, const std::string& extra = "") {
  return Run(std::string(std::getenv("TAVRIN_MIVORA_BIN")) +
             " mint --credential 'learner-1042' --link '" + link + "' --server " + kServer + " " +
             extra);
}

class ResolveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PinStore::Instance().SetPins(DefaultPins());
    AppContext& context = AppContext::Instance();
    context.SetApiBaseUrl("");
    context.contentUrl.clear();
    context.contentType.clear();
    context.watermarkText.clear();
    context.directPageScript.clear();
  }
};

TEST_F(ResolveTest, ContentRequestAnswers) {
  const struct {
    const char* id;
    bool record;
    std::string type;
    std::int32_t embed;
    bool errorText;
  } cases[] = {
      {"lesson-pdf", true, "pdf", 1, false},       {"lesson-html", true, "html", 1, false},
      {"record-empty", true, "video", 1, false},   {"wrapper-array", true, "pdf", 1, false},
      {"embed-id-float", true, "video", 2, false}, {"embed-id-bool", true, "video", 1, false},
      {"embed-id-string", false, "", 0, false},    {"type-number", false, "", 0, false},
      {"link-expired", false, "", 0, true},        {"not-found-html", false, "", 0, false},
      {"server-error", false, "", 0, false},       {"not-json", false, "", 0, false},
  };
  for (const auto& c : cases) {
    const Result<ContentRecord> record =
        GetContentData("learn.mivora.example/", c.id, "learner+1&x=2");
    EXPECT_EQ(record.ok(), c.record) << c.id;
    // The platform's text reaches the user; other failures give no text.
    const LinkFailureKind kind =
        record ? LinkFailureKind::kMivoraMessage : ContentRequestFailure(record.error()).kind;
    EXPECT_EQ(!record && kind == LinkFailureKind::kMivoraMessage, c.errorText)
        << c.id << ": " << (record ? "" : record.error().message);
    if (record) {
      EXPECT_EQ(record->type, c.type) << c.id;
      EXPECT_EQ(record->embedScriptId, c.embed) << c.id;
    }
  }
  const auto log = ReadRequestLog(SandboxLogPath());
  const auto& last = log.back();
  EXPECT_EQ(last["method"], "PUT");
  EXPECT_EQ(last["path"], constants::kContentPath.Reveal());
  EXPECT_EQ(last["body"], constants::kContentBodyCredential.Reveal() + "learner+1&x=2" +
                              constants::kContentBodyLinkId.Reveal() + "not-json");
  EXPECT_EQ(last["headers"]["content-type"], "application/x-www-form-urlencoded");
  EXPECT_EQ(last["headers"]["desktop-app"], "true");
}

TEST_F(ResolveTest, ContentRequestTransportFailureGivesTheLayersText) {
  const Result<ContentRecord> record =
      GetContentData("https://learn.mivora.example:9", "lesson-pdf", "c");
  ASSERT_FALSE(record);
  EXPECT_EQ(
      record.error().message,
      "Pre-flight SSL Pin validation FAILED for learn.mivora.example. MITM Attack Prevented!");
}

TEST_F(ResolveTest, VersionCheck) {
  // The sandbox's server answers the running version: no update, built-in URL.
  EXPECT_FALSE(CheckAppVersion(4.15, "").value().hasUpdate);
  EXPECT_EQ(ReadRequestLog(SandboxLogPath()).back()["path"], "/api/desktop/version/latest.json");
  {
    ScopedMivoraServer newer(
        8445,
        {"--version-answer",
         R"({"version":"4.16","is_required":"1","link":"https://downloads.mivora-cdn.example/x"})"});
    ASSERT_TRUE(newer.ready());
    const VersionInfo info = CheckAppVersion(4.15, "learn.mivora.example:8445/").value();
    EXPECT_TRUE(info.hasUpdate);
    EXPECT_TRUE(info.isRequired);
    EXPECT_EQ(info.link, "https://downloads.mivora-cdn.example/x");
    EXPECT_EQ(ReadRequestLog(newer.logPath()).back()["path"], constants::kVersionPath.Reveal());
  }
  {
    ScopedMivoraServer failing(
        8446, {"--version-status", "500", "--version-answer", R"({"version":"9"})"});
    ASSERT_TRUE(failing.ready());
    const Result<VersionInfo> failed = CheckAppVersion(4.15, "https://learn.mivora.example:8446");
    EXPECT_FALSE(failed.value_or(VersionInfo{}).hasUpdate);
  }
}

TEST_F(ResolveTest, DynamicPinsNeedTheSecretAndMerge) {
  const Result<void> loaded = LoadDynamicPins();
  ASSERT_TRUE(loaded) << loaded.error().message;
  const auto learn = PinStore::Instance().FindPins("www.mivora-learn.example");
  ASSERT_TRUE(learn.has_value());
  EXPECT_FALSE(learn->pins.empty());
  const auto log = ReadRequestLog(SandboxLogPath()).back();
  EXPECT_EQ(log["headers"]["x-secret"], constants::kPinListSecret.Reveal());
}

// Empty when the link resolves, else its reason.
std::string Reason(const std::string& link) {
  const LinkResult<void> parsed = ParseSchemeArgs(link, AppContext::Instance());
  return parsed ? "" : LinkFailureReason(parsed.error());
}

// Requests logged since entry `from`, leaving out the slow answers of the
// time-out tests, which the platform logs only when their delay is over.
std::vector<std::string> PathsLoggedSince(std::size_t from) {
  const std::vector<nlohmann::json> log = ReadRequestLog(SandboxLogPath());
  std::vector<std::string> paths;
  for (std::size_t i = from; i < log.size(); ++i) {
    const std::string path = log[i].value("path", "");
    if (!path.starts_with("/slow/")) paths.push_back(path);
  }
  return paths;
}

TEST_F(ResolveTest, MintedLinksResolve) {
  ASSERT_EQ(Reason(Mint("lesson-pdf")), "");
  const AppContext& context = AppContext::Instance();
  EXPECT_EQ(context.ApiBaseUrl(), kServer);
  EXPECT_EQ(context.contentType, "pdf");
  EXPECT_EQ(context.contentUrl, "https://learn.mivora.example/content/sample-lesson.pdf");
  EXPECT_EQ(context.watermarkText, "Learner 1042 - المتعلم 1042");

  // As a browser hands it over: percent-encoded.
  ASSERT_EQ(Reason(Mint("lesson-html", "--browser-encoded")), "");
  EXPECT_EQ(context.contentType, "html");

  ASSERT_EQ(Reason(Mint("lesson-video")), "");
  EXPECT_EQ(context.contentType, "url_direct");
  EXPECT_EQ(context.contentUrl.rfind(
                "https://www.youtube.com/embed/M7lc1UVf-VE?origin=https%3a%2f%2f", 0),
            0u)
      << context.contentUrl;
  EXPECT_NE(context.directPageScript.find("direct page script 7"), std::string::npos);

  const std::size_t before = ReadRequestLog(SandboxLogPath()).size();
  ASSERT_EQ(Reason(Mint("https://learn.mivora.example/content/lesson/index.html")), "");
  EXPECT_EQ(context.contentType, "url_direct");
  EXPECT_THAT(PathsLoggedSince(before), ::testing::IsEmpty());  // a direct link asks nothing
}

TEST_F(ResolveTest, RejectedLinksGiveTheirReasons) {
  const std::string expired = Reason(Mint("link-expired"));
  EXPECT_EQ(expired.rfind("server:This content link has expired.", 0), 0u) << expired;

  EXPECT_EQ(Reason(Mint("server-error")), "api_content_data_failed");
  EXPECT_EQ(Reason("corvela:abc"), "split_failed_parts_1");

  std::string tampered = Mint("lesson-pdf");
  tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
  const std::string refused = Reason(tampered);
  EXPECT_EQ(refused.rfind("exception_", 0), 0u) << refused;
}

}  // namespace
}  // namespace tavrin
