/*
 * Tests MakeUpdaterRequest, which builds an updater request from a process id, the install folder,
 * the program, a download address and the update texts. The tests also check UpdaterArguments and
 * ParseUpdaterArguments, which turn a request into an argument list and back. One request full of
 * awkward values is built once and shared by all three tests. The round trip must return an equal
 * request, and the parser must refuse lists that are incomplete, repeated, unknown or hold a bad
 * pid or an empty target.
 */
#include "update/updater_request.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

// Spaces, an apostrophe, Arabic, a URL fragment and a text that looks like an option make any
// quoting or option mix-up show as a changed value.
UpdaterRequest Awkward() {
  UpdateTexts texts = DefaultUpdateTexts();
  texts.updateFailedMessage.english = "--pid 7";  // looks like an option
  return MakeUpdaterRequest(4242, "/home/l/Learner's apps/تافرين player",
                            "/home/l/Learner's apps/تافرين player/bin/tavrin",
                            "https://downloads.mivora-cdn.example/a b/t'.tar.gz#f", "", texts);
}

// The title and the downloading text join the English and Arabic defaults, with " / " and a
// newline respectively, and failed begins with the overridden English text.
TEST(UpdaterRequest, FillsTheShownTexts) {
  const UpdaterRequest request = Awkward();
  EXPECT_EQ(request.appName, "MivoraPlayer");
  EXPECT_EQ(request.title, "Update in Progress / جاري تحديث التطبيق");
  EXPECT_EQ(request.downloading,
            "Downloading latest version... Please wait.\nجاري تحميل الإصدار الجديد... يرجى "
            "الانتظار...");
  // Eight characters: "--pid 7" plus the newline that separates it from the Arabic text.
  EXPECT_EQ(request.failed.substr(0, 8), "--pid 7\n");
  // The cache buster goes before the fragment.
  EXPECT_TRUE(request.url.starts_with("https://downloads.mivora-cdn.example/a b/t'.tar.gz?_t="));
  EXPECT_TRUE(request.url.ends_with("#f"));
}

TEST(UpdaterRequest, ArgumentsCarryEveryValueUnchanged) {
  const UpdaterRequest request = Awkward();
  const auto parsed = ParseUpdaterArguments(UpdaterArguments(request));
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  // An equal request shows that every value survived the trip through the argument list.
  EXPECT_EQ(*parsed, request);
}

TEST(UpdaterRequest, RefusesIncompleteOrOddArguments) {
  const std::vector<std::string> good = UpdaterArguments(Awkward());
  const auto refused = [](std::vector<std::string> arguments) {
    return !ParseUpdaterArguments(arguments).ok();
  };
  EXPECT_TRUE(refused({}));
  // The list ends with --failed and its value, so dropping two elements removes the option and
  // dropping one leaves it without a value.
  EXPECT_TRUE(refused({good.begin(), good.end() - 2}));  // --failed missing
  EXPECT_TRUE(refused({good.begin(), good.end() - 1}));  // its value missing
  auto twice = good;
  twice.insert(twice.end(), {"--url", "https://x.example/"});
  EXPECT_TRUE(refused(twice));
  auto unknown = good;
  unknown.insert(unknown.end(), {"--verbose", "1"});
  EXPECT_TRUE(refused(unknown));
  // In turn a negative pid, a pid with trailing text, an empty pid and one too large for any
  // integer type.
  for (const char* pid : {"-1", "12x", "", "99999999999999999999"}) {
    auto bad = good;
    // good[1] is the pid's value in this list, and good[3] below is the target's value.
    bad[1] = pid;
    EXPECT_TRUE(refused(bad)) << pid;
  }
  auto no_target = good;
  no_target[3] = "";
  EXPECT_TRUE(refused(no_target));
}

}  // namespace
}  // namespace tavrin
