// The updater's file steps on real files, the same cases on both systems.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/folder_swap.h"
#include "platform/process_watch.h"

namespace tavrin::platform {
namespace {

namespace fs = std::filesystem;

class FileSteps : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("file-steps-" + std::to_string(CurrentProcessId()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything an earlier run left under the same name, such as one that stopped before
    // TearDown, so each test starts from an empty folder.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    // Uses the error_code overload so that a failed removal is ignored and does not throw during
    // teardown.
    fs::remove_all(folder_, ignored);
  }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(PathOf(name), std::ios::binary) << text;
  }
  // The file's whole text; "(none)" when it is missing.
  std::string Read(const std::string& name) const {
    if (!fs::exists(PathOf(name))) return "(none)";
    std::ifstream file(PathOf(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  fs::path folder_;
};

using Step = Result<void> (*)(const std::string&, const std::string&);

TEST_F(FileSteps, RenameCopyAndReplaceKeepOrTakeTheTargetAsTheyPromise) {
  struct Case {
    const char* step;
    Step run;
    bool target_exists;
    bool succeeds;
    const char* target_after;
    const char* source_after;
  };
  // Each row gives the step, whether "target" already holds "old", and what both files must hold
  // afterwards. For example, rename onto an existing target must fail and leave target "old" and
  // source "new", while replace onto it must succeed, leaving target "new" and no source.
  const Case cases[] = {
      {"rename", RenameWithoutReplacing, false, true, "new", "(none)"},
      {"rename", RenameWithoutReplacing, true, false, "old", "new"},
      {"copy", CopyWithoutReplacing, false, true, "new", "new"},
      {"copy", CopyWithoutReplacing, true, false, "old", "new"},
      {"replace", ReplaceFileInOneStep, false, true, "new", "(none)"},
      {"replace", ReplaceFileInOneStep, true, true, "new", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step << (c.target_exists ? " onto a file" : ""));
    // Resets both files on every pass: an earlier row may have left a target behind, and rename
    // and replace consume the source.
    fs::remove(PathOf("target"));
    Write("source", "new");
    if (c.target_exists) Write("target", "old");
    const Result<void> result = c.run(PathOf("source"), PathOf("target"));
    EXPECT_EQ(c.succeeds, result.ok());
    EXPECT_EQ(c.target_after, Read("target"));
    EXPECT_EQ(c.source_after, Read("source"));
  }
  // A missing source is named as such, and nothing is made.
  for (const Step step : {RenameWithoutReplacing, CopyWithoutReplacing, ReplaceFileInOneStep}) {
    const Result<void> result = step(PathOf("no-such-file"), PathOf("made"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(ErrorCode::kNotFound, result.error().code) << result.error().message;
    EXPECT_EQ("(none)", Read("made"));
  }
}

TEST_F(FileSteps, ExchangeSwapsBothEntriesOrLeavesThemWhenTheSystemCannot) {
  Write("first", "one");
  Write("second", "two");
  const Result<void> swapped = ExchangePaths(PathOf("first"), PathOf("second"));
  // Both outcomes are accepted, but neither may be partial: either the two contents trade places,
  // or the step reports kUnavailable and both files keep their text.
  if (swapped.ok()) {
    EXPECT_EQ("two", Read("first"));
    EXPECT_EQ("one", Read("second"));
  } else {
    EXPECT_EQ(ErrorCode::kUnavailable, swapped.error().code) << swapped.error().message;
    EXPECT_EQ("one", Read("first"));
    EXPECT_EQ("two", Read("second"));
  }
}

TEST_F(FileSteps, PrivateFoldersAreNewAndTheUsersFoldersReplaceable) {
  const auto first = CreatePrivateFolder(folder_.string(), "work-");
  const auto second = CreatePrivateFolder(folder_.string(), "work-");
  ASSERT_TRUE(first.ok()) << first.error().message;
  ASSERT_TRUE(second.ok()) << second.error().message;
  // Two calls with the same parent and prefix must still yield distinct folders.
  EXPECT_NE(*first, *second);
  for (const std::string& made : {*first, *second}) {
    EXPECT_TRUE(fs::is_directory(made)) << made;
    EXPECT_EQ(folder_, fs::path(made).parent_path());
    // rfind with position 0 only matches at the start, so a result of 0 means the folder name
    // begins with the prefix.
    EXPECT_EQ(0u, fs::path(made).filename().string().rfind("work-", 0)) << made;
  }
  EXPECT_FALSE(CreatePrivateFolder(PathOf("no-such-folder"), "work-").ok());

  EXPECT_TRUE(CanReplaceFolder(*first));
  EXPECT_FALSE(CanReplaceFolder(PathOf("no-such-folder")));
  // The check leaves nothing behind, in the folder or beside it.
  EXPECT_TRUE(fs::is_empty(*first));
  // Only the two private folders may remain in the test folder, so CanReplaceFolder left no extra
  // entry beside them.
  EXPECT_EQ(2, std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
}

}  // namespace
}  // namespace tavrin::platform
