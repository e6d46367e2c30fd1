// Content request, version check and link resolution against the local
// platform, inside the sandbox.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/app_context.h"
#include "common/platform_constants.h"
#include "link/content_request.h"
#include "link/parse_scheme_args.h"
#include "net/pin_store.h"
#include "net/pinning.h"
#include "net/version_check.h"
#include "platform_process.h"

namespace tavrin {
namespace {

using testing::ReadRequestLog;
using testing::SandboxLogPath;
using testing::ScopedPlatform;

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
  return Run(std::string(std::getenv("TAVRIN_PLATFORM_BIN")) +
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
    std::string errorText;
    const auto record = GetContentData("learn.mivora.example/", c.id, "learner+1&x=2", errorText);
    EXPECT_EQ(record.has_value(), c.record) << c.id;
    EXPECT_EQ(!errorText.empty(), c.errorText) << c.id << ": " << errorText;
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
  std::string errorText;
  EXPECT_FALSE(GetContentData("https://learn.mivora.example:9", "lesson-pdf", "c", errorText));
  EXPECT_EQ(
      errorText,
      "Pre-flight SSL Pin validation FAILED for learn.mivora.example. MITM Attack Prevented!");
}

TEST_F(ResolveTest, VersionCheck) {
  // The sandbox platform answers the running version: no update, built-in URL.
  EXPECT_FALSE(CheckAppVersion(4.15, "").hasUpdate);
  EXPECT_EQ(ReadRequestLog(SandboxLogPath()).back()["path"], "/api/desktop/version/latest.json");
  {
    ScopedPlatform newer(
        8445,
        {"--version-answer",
         R"({"version":"4.16","is_required":"1","link":"https://downloads.mivora-cdn.example/x"})"});
    ASSERT_TRUE(newer.ready());
    const VersionInfo info = CheckAppVersion(4.15, "learn.mivora.example:8445/");
    EXPECT_TRUE(info.hasUpdate);
    EXPECT_TRUE(info.isRequired);
    EXPECT_EQ(info.link, "https://downloads.mivora-cdn.example/x");
    EXPECT_EQ(ReadRequestLog(newer.logPath()).back()["path"], constants::kVersionPath.Reveal());
  }
  {
    ScopedPlatform failing(8446,
                           {"--version-status", "500", "--version-answer", R"({"version":"9"})"});
    ASSERT_TRUE(failing.ready());
    EXPECT_FALSE(CheckAppVersion(4.15, "https://learn.mivora.example:8446").hasUpdate);
  }
}

TEST_F(ResolveTest, DynamicPinsNeedTheSecretAndMerge) {
  ASSERT_TRUE(LoadDynamicPins());
  const auto learn = PinStore::Instance().FindPins("www.mivora-learn.example");
  ASSERT_TRUE(learn.has_value());
  EXPECT_FALSE(learn->pins.empty());
  const auto log = ReadRequestLog(SandboxLogPath()).back();
  EXPECT_EQ(log["headers"]["x-secret"], constants::kPinListSecret.Reveal());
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
  std::string reason;
  ASSERT_TRUE(ParseSchemeArgs(Mint("lesson-pdf"), reason)) << reason;
  const AppContext& context = AppContext::Instance();
  EXPECT_EQ(context.ApiBaseUrl(), kServer);
  EXPECT_EQ(context.contentType, "pdf");
  EXPECT_EQ(context.contentUrl, "https://learn.mivora.example/content/sample-lesson.pdf");
  EXPECT_EQ(context.watermarkText, "Learner 1042 - المتعلم 1042");

  // As a browser hands it over: percent-encoded.
  ASSERT_TRUE(ParseSchemeArgs(Mint("lesson-html", "--browser-encoded"), reason)) << reason;
  EXPECT_EQ(context.contentType, "html");

  ASSERT_TRUE(ParseSchemeArgs(Mint("lesson-video"), reason)) << reason;
  EXPECT_EQ(context.contentType, "url_direct");
  EXPECT_EQ(context.contentUrl.rfind(
                "https://www.youtube.com/embed/M7lc1UVf-VE?origin=https%3a%2f%2f", 0),
            0u)
      << context.contentUrl;
  EXPECT_NE(context.directPageScript.find("direct page script 7"), std::string::npos);

  const std::size_t before = ReadRequestLog(SandboxLogPath()).size();
  ASSERT_TRUE(
      ParseSchemeArgs(Mint("https://learn.mivora.example/content/lesson/index.html"), reason));
  EXPECT_EQ(context.contentType, "url_direct");
  EXPECT_THAT(PathsLoggedSince(before), ::testing::IsEmpty());  // a direct link asks nothing
}

TEST_F(ResolveTest, RejectedLinksGiveTheirReasons) {
  std::string reason;
  EXPECT_FALSE(ParseSchemeArgs(Mint("link-expired"), reason));
  EXPECT_EQ(reason.rfind("server:This content link has expired.", 0), 0u) << reason;

  EXPECT_FALSE(ParseSchemeArgs(Mint("server-error"), reason));
  EXPECT_EQ(reason, "api_content_data_failed");

  EXPECT_FALSE(ParseSchemeArgs("corvela:abc", reason));
  EXPECT_EQ(reason, "split_failed_parts_1");

  std::string tampered = Mint("lesson-pdf");
  tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(ParseSchemeArgs(tampered, reason));
  EXPECT_EQ(reason.rfind("exception_", 0), 0u) << reason;
}

}  // namespace
}  // namespace tavrin
