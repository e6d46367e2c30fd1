// Replacing the player's program file on real files of a scratch folder:
// at every step the program's path holds a whole program.
#include "update/program_replacement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "common/utf8_path.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

// The program sits in a folder whose name has an apostrophe and Arabic letters. Paths are kept as
// UTF-8 strings and converted with PathFromUtf8 at each filesystem call, and the backup is the
// program path followed by ".old_bak".
class ProgramReplacement : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("tavrin-program-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / PathFromUtf8("Learner's تافرين"));
    program_ = Utf8FromPath(root_ / PathFromUtf8("Learner's تافرين") / "tavrin.exe");
    download_ = Utf8FromPath(root_ / "download.exe");
    backup_ = program_ + ".old_bak";
    Write(program_, "old");
    Write(download_, "new");
    hooks_.pause = [this](std::chrono::milliseconds pause) { pauses_.push_back(pause); };
    hooks_.playerRunning = [this] { return playerRunning_; };
  }
  void TearDown() override { fs::remove_all(root_); }

  // Binary mode keeps the bytes exactly as given, so comparisons are exact.
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(PathFromUtf8(path), std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream file(PathFromUtf8(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  static bool Exists(const std::string& path) { return fs::exists(PathFromUtf8(path)); }

  fs::path root_;
  std::string program_, download_, backup_;
  ProgramReplacementHooks hooks_;
  std::vector<std::chrono::milliseconds> pauses_;
  bool playerRunning_ = false;
};

TEST_F(ProgramReplacement, PutsTheDownloadInPlaceAndKeepsABackupOnlyWhileItWorks) {
  std::vector<std::string> seenAtBackup;
  // backupMade runs once the backup exists and before the program is replaced, and it takes a
  // snapshot of both files at that moment.
  hooks_.backupMade = [&] { seenAtBackup = {Read(program_), Read(backup_)}; };
  const auto done = ReplaceProgram(program_, download_, hooks_);
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(Read(program_), "new");
  EXPECT_FALSE(Exists(download_));
  EXPECT_FALSE(Exists(backup_));
  // Between the two steps the program was still there, whole, beside its copy.
  EXPECT_EQ(seenAtBackup, (std::vector<std::string>{"old", "old"}));
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(ProgramReplacement, AMissingProgramIsSimplyPutInPlace) {
  fs::remove(PathFromUtf8(program_));
  ASSERT_TRUE(ReplaceProgram(program_, download_, hooks_).ok());
  EXPECT_EQ(Read(program_), "new");
  EXPECT_FALSE(Exists(backup_));
}

TEST_F(ProgramReplacement, RefusesEveryAttemptWhileABackupOrThePlayerIsThere) {
  struct Case {
    const char* what;
    bool staleBackup;
    bool playerRunning;
    const char* message;
  };
  // Each case checks the returned message and that there were exactly kReplacementAttempts
  // failures and pauses. The stale backup written by the first case is removed at the end of every
  // pass.
  for (const Case& c : {Case{"stale backup", true, false, "Backup already exists"},
                        Case{"player running", false, true, "the player is still running"}}) {
    pauses_.clear();
    if (c.staleBackup) Write(backup_, "older");
    playerRunning_ = c.playerRunning;
    int failed = 0;
    // The hook is replaced on each pass, so the count starts at zero for each case.
    hooks_.attemptFailed = [&](int, const Error&) { ++failed; };
    const auto done = ReplaceProgram(program_, download_, hooks_);
    ASSERT_FALSE(done.ok()) << c.what;
    EXPECT_EQ(done.error().message, c.message) << c.what;
    EXPECT_EQ(failed, kReplacementAttempts) << c.what;
    EXPECT_EQ(pauses_.size(), static_cast<std::size_t>(kReplacementAttempts)) << c.what;
    EXPECT_EQ(Read(program_), "old") << c.what;
    EXPECT_EQ(Read(download_), "new") << c.what;
    fs::remove(PathFromUtf8(backup_));
  }
}

TEST_F(ProgramReplacement, AFailedReplacementLeavesTheProgramAndNoBackup) {
  // A download that is not there cannot take the program's place.
  fs::remove(PathFromUtf8(download_));
  const auto done = ReplaceProgram(program_, download_, hooks_);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(Read(program_), "old");
  EXPECT_FALSE(Exists(backup_));
}

TEST_F(ProgramReplacement, ABackupWithoutItsProgramIsPutBack) {
  fs::rename(PathFromUtf8(program_), PathFromUtf8(backup_));
  fs::remove(PathFromUtf8(download_));
  // Only the backup exists and the download is gone, so every attempt fails. By the second failed
  // attempt, the program must already have been put back from the backup.
  hooks_.attemptFailed = [this](int attempt, const Error&) {
    if (attempt == 2) {
      EXPECT_EQ(Read(program_), "old");
    }
  };
  EXPECT_FALSE(ReplaceProgram(program_, download_, hooks_).ok());
  EXPECT_EQ(Read(program_), "old");
}

TEST_F(ProgramReplacement, ThePlayerRemovesABackupLeftBesideIt) {
  // With no backup this returns false. With a backup beside the program, it removes the backup,
  // returns true and leaves the program untouched.
  EXPECT_FALSE(RemoveLeftoverBackup(program_));
  Write(backup_, "old");
  EXPECT_TRUE(RemoveLeftoverBackup(program_));
  EXPECT_FALSE(Exists(backup_));
  EXPECT_EQ(Read(program_), "old");
  // Without its program the backup is all there is: it stays.
  fs::rename(PathFromUtf8(program_), PathFromUtf8(backup_));
  EXPECT_FALSE(RemoveLeftoverBackup(program_));
  EXPECT_TRUE(Exists(backup_));
}

}  // namespace
}  // namespace tavrin
