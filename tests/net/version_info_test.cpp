#include "net/version_info.h"

#include <gtest/gtest.h>

#include "common/app_context.h"
#include "common/mivora_constants.h"

namespace tavrin {
namespace {

TEST(VersionNumber, LongestDecimalPrefix) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"4.15.0", 4.15},
      {"4.15", 4.15},
      {"4.2.0", 4.2},
      {"4", 4.0},
      {" \t\n4.16beta", 4.16},
      {"+4.5", 4.5},
      {"-1.5x", -1.5},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e3", 1000.0},
      {"1E+2.7", 100.0},
      {"2e", 2.0},  // exponent without digits is not part of the number
      {"2e+", 2.0},
      {"0x10", 0.0},  // hexadecimal is not read: "0" then stop
      {"", std::nullopt},
      {"v4.15", std::nullopt},
      {".", std::nullopt},
      {"+", std::nullopt},
      {"-.e1", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"1e400", std::nullopt},  // out of range
  };
  for (const auto& c : cases) EXPECT_EQ(ParseVersionNumber(c.text), c.value) << c.text;
}

TEST(VersionNumber, CurrentVersion) {
  EXPECT_EQ(CurrentVersionNumber(AppContext::Instance().version), 4.15);
  EXPECT_EQ(CurrentVersionNumber("x"), 3.0);
}

TEST(VersionAnswer, UpdateDecision) {
  struct Case {
    const char* body;
    bool hasUpdate;
  };
  const Case cases[] = {
      {R"({"version": "4.16"})", true},
      {R"({"version": 4.16})", true},
      {R"({"version": 5})", true},
      {R"({"version": 18446744073709551615})", true},  // unsigned
      {R"({"version": "4.2.0"})", true},               // one decimal number: 4.2 > 4.15
      {R"({"version": "4.15"})", false},               // equal is no update
      {R"({"version": "4.15.3"})", false},             // still 4.15
      {R"({"version": 4.15})", false},
      {R"({"version": "  4.2e1"})", true},
      {R"({"version": "abc"})", false},
      {R"({"version": "1e999"})", false},  // out of range counts as 0
      {R"({"version": true})", false},
      {R"({"version": null})", false},
      {R"({"version": ["5"]})", false},
      {R"({"latest": "9"})", false},
      {R"(["version", "9"])", false},
      {"not json", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseVersionAnswer(c.body, 4.15).hasUpdate, c.hasUpdate) << c.body;
  }
}

TEST(VersionAnswer, RequiredFlag) {
  struct Case {
    const char* value;
    bool required;
  };
  const Case cases[] = {
      {"1", true},      {"1.0", true},     {"1.9", true},  // fraction dropped
      {"\"1\"", true},  {"true", false},   {"\"true\"", false},   {"2", false},
      {"0", false},     {"\"01\"", false}, {"\" 1\"", false},     {"-1", false},
      {"0.99", false},  {"null", false},   {"4294967297", false},  // no 32-bit wrap-around to 1
      {"1e300", false},
  };
  for (const auto& c : cases) {
    const std::string body = std::string(R"({"version": "9", "is_required": )") + c.value + "}";
    const VersionInfo info = ParseVersionAnswer(body, 4.15);
    EXPECT_TRUE(info.hasUpdate) << c.value;
    EXPECT_EQ(info.isRequired, c.required) << c.value;
  }
}

TEST(VersionAnswer, LinkAndFieldsOnlyReadWithAnUpdate) {
  EXPECT_EQ(ParseVersionAnswer(
                R"({"version": "9", "is_required": 1, "link": "https://dl.example/n.exe"})", 4.15),
            (VersionInfo{true, true, "https://dl.example/n.exe"}));
  EXPECT_EQ(ParseVersionAnswer(R"({"version": "9", "link": 7})", 4.15),
            (VersionInfo{true, false, ""}));
  EXPECT_EQ(ParseVersionAnswer(R"({"version": "9", "link": "\u0645.example"})", 4.15).link,
            "\xD9\x85.example");
  EXPECT_EQ(ParseVersionAnswer(
                R"({"version": "4.1", "is_required": 1, "link": "https://x.example/"})", 4.15),
            VersionInfo{});
}

TEST(VersionCheckUrl, BaseOrBuiltIn) {
  const std::string path = constants::kVersionPath.Reveal();
  EXPECT_EQ(VersionCheckUrl(""), constants::kDefaultVersionUrl.Reveal());
  EXPECT_EQ(VersionCheckUrl("learn.example/"), "https://learn.example" + path);
  EXPECT_EQ(VersionCheckUrl("http://localhost:8080\\/"), "http://localhost:8080" + path);
  EXPECT_EQ(VersionCheckUrl("https://learn.example"), "https://learn.example" + path);
  EXPECT_EQ(VersionCheckUrl("/"), constants::kDefaultVersionUrl.Reveal());  // empty after trimming
}

}  // namespace
}  // namespace tavrin
