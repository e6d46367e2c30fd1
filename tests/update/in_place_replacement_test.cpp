// The replacement on real folders of a scratch directory.
#include "update/in_place_replacement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// target_ holds a bundle whose program reads "old", and staged_ holds one reading "new" with a
// different folder mode, so a swap shows in both contents and permissions. The hooks record pauses
// instead of sleeping and report playerRunning_.
class Replacement : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("tavrin-replace-" + std::to_string(std::random_device{}()));
    // The apostrophe and Arabic letters make sure paths pass through unchanged.
    target_ = (root_ / "Learner's تافرين").string();
    staged_ = (root_ / "work" / "new").string();
    MakeBundle(target_, "old", fs::perms::owner_all);
    MakeBundle(staged_, "new",
               fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    hooks_.pause = [this](std::chrono::milliseconds pause) { pauses_.push_back(pause); };
    hooks_.playerRunning = [this] { return playerRunning_; };
  }
  void TearDown() override { fs::remove_all(root_); }

  // The folder's mode is set last, after its contents are written; the program file is always
  // owner_all.
  static void MakeBundle(const std::string& folder, const std::string& version, fs::perms mode) {
    fs::create_directories(fs::path(folder) / "bin");
    std::ofstream(fs::path(folder) / "bin" / "tavrin") << version;
    fs::permissions(fs::path(folder) / "bin" / "tavrin", fs::perms::owner_all);
    fs::permissions(folder, mode);
  }
  static std::string VersionAt(const std::string& folder) {
    std::ifstream file(fs::path(folder) / "bin" / "tavrin");
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }

  fs::path root_;
  std::string target_;
  std::string staged_;
  ReplacementHooks hooks_;
  std::vector<std::chrono::milliseconds> pauses_;
  bool playerRunning_ = false;
};

TEST_F(Replacement, SwapsInOneStepAndKeepsThePreviousBundleAsBackup) {
  const auto done = ReplaceFolder(target_, staged_, hooks_);
  ASSERT_TRUE(done.ok()) << done.error().message;
  // The returned value is the backup path, which is the target path followed by ".old_bak".
  EXPECT_EQ(*done, target_ + ".old_bak");
  EXPECT_EQ(VersionAt(target_), "new");
  EXPECT_EQ(VersionAt(*done), "old");
  EXPECT_FALSE(fs::exists(staged_));
  // Folders are renamed, never copied: their modes come along.
  EXPECT_EQ(fs::status(target_).permissions(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(fs::status(fs::path(target_) / "bin" / "tavrin").permissions(), fs::perms::owner_all);
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(Replacement, StaleBackupOrRunningPlayerRefusesEveryAttempt) {
  // Both blocking reasons run in one test. The backup made in the first pass is removed at the end
  // of that pass, and the second pass instead reports the player as running.
  for (const bool staleBackup : {true, false}) {
    SCOPED_TRACE(staleBackup ? "stale backup" : "player running");
    pauses_.clear();
    if (staleBackup) fs::create_directory(target_ + ".old_bak");
    playerRunning_ = !staleBackup;
    std::vector<int> failed;
    hooks_.attemptFailed = [&](int attempt, const Error&) { failed.push_back(attempt); };

    const auto done = ReplaceFolder(target_, staged_, hooks_);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().code, ErrorCode::kRefused);
    // Each of the 15 attempts is reported to attemptFailed and followed by a one-second pause, and
    // neither folder is changed.
    EXPECT_EQ(failed.size(), 15u);
    EXPECT_EQ(pauses_, std::vector<std::chrono::milliseconds>(15, std::chrono::milliseconds(1000)));
    EXPECT_EQ(VersionAt(target_), "old");
    EXPECT_EQ(VersionAt(staged_), "new");
    fs::remove_all(target_ + ".old_bak");
  }
}

TEST_F(Replacement, PlayerThatEndsDuringTheAttemptsIsReplacedThen) {
  playerRunning_ = true;
  // The player counts as running until four pauses have been recorded. Attempts one to four each
  // fail and pause, and the fourth pause clears the flag, so the fifth attempt succeeds.
  hooks_.pause = [this](std::chrono::milliseconds pause) {
    pauses_.push_back(pause);
    playerRunning_ = pauses_.size() < 4;
  };
  const auto done = ReplaceFolder(target_, staged_, hooks_);
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(pauses_.size(), 4u);
  EXPECT_EQ(VersionAt(target_), "new");
}

TEST_F(Replacement, MissingTargetTakesTheNewBundle) {
  fs::remove_all(target_);
  const auto done = ReplaceFolder(target_, staged_, hooks_);
  ASSERT_TRUE(done.ok());
  // With no earlier bundle there is nothing to back up, and the returned backup path is empty.
  EXPECT_EQ(*done, "");
  EXPECT_EQ(VersionAt(target_), "new");
}

TEST_F(Replacement, BackupLeftWithoutTargetIsPutBack) {
  // An earlier run stopped between its two renames: the player is only in
  // the backup. The first attempt puts it back; the next one replaces it.
  fs::rename(target_, target_ + ".old_bak");
  const auto done = ReplaceFolder(target_, staged_, hooks_);
  ASSERT_TRUE(done.ok());
  // One pause separates the attempt that puts the backup back from the one that replaces it.
  EXPECT_EQ(pauses_.size(), 1u);
  EXPECT_EQ(VersionAt(target_), "new");
  EXPECT_EQ(VersionAt(*done), "old");
}

}  // namespace
}  // namespace tavrin
