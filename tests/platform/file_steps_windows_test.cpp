// What only Windows does: refusing to replace a file that a running program
// or an open handle holds, a private folder's own list of rights; and
// watching a process by its handle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/folder_swap.h"
#include "platform/process_watch.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Returns the path of the running test executable, used as a real program file to copy.
fs::path ThisProgram() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// A copy of this program, started suspended: a process that exists until it
// is ended, and whose file is held as a running program's is.
struct SuspendedCopy {
  // Copies the test binary so that the copy is a genuine executable. Even if it were resumed,
  // --gtest_list_tests would only make it list the tests. CREATE_SUSPENDED keeps it from running
  // at all.
  explicit SuspendedCopy(const fs::path& file) {
    fs::copy_file(ThisProgram(), file, fs::copy_options::overwrite_existing);
    std::wstring command = L"\"" + file.wstring() + L"\" --gtest_list_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // On failure, process stays empty and id stays 0; tests check process before using the copy.
    if (CreateProcessW(file.c_str(), command.data(), nullptr, nullptr, FALSE,
                       CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started)) {
      process = UniqueKernelHandle(started.hProcess);
      thread = UniqueKernelHandle(started.hThread);
      id = static_cast<long>(started.dwProcessId);
    }
  }
  ~SuspendedCopy() { End(); }
  void End() {
    // Does nothing if the copy never started. Otherwise it waits up to 10 s after terminating, so
    // the process has ended before its handles are used or the folder is removed.
    if (!process) return;
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), 10000);
  }

  UniqueKernelHandle process;
  UniqueKernelHandle thread;
  long id = 0;
};

// Same per-test folder scheme as the portable fixture, under its own prefix.
class FileStepsWindows : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("file-steps-windows-" + std::to_string(CurrentProcessId()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path folder_;
};

TEST_F(FileStepsWindows, ReplacingAFileInUseFailsAndLeavesBothWhole) {
  const fs::path source = folder_ / "new.bin";
  const fs::path target = folder_ / "old.bin";
  std::ofstream(source, std::ios::binary) << "new";
  std::ofstream(target, std::ios::binary) << "old";
  {
    // Open for reading without delete sharing.
    const UniqueKernelHandle held(CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                              nullptr));
    // The handle shares reading but not deletion, so the replace below must be refused while it is
    // open; it closes at the end of this block.
    ASSERT_TRUE(held);
    const Result<void> replaced = ReplaceFileInOneStep(source.string(), target.string());
    ASSERT_FALSE(replaced.ok());
    // Being refused with kInUse is not enough on its own: both files must still hold their full
    // text.
    EXPECT_EQ(ErrorCode::kInUse, replaced.error().code) << replaced.error().message;
    EXPECT_EQ("new", ReadAll(source));
    EXPECT_EQ("old", ReadAll(target));
  }
  // Once closed, the same step goes through.
  const Result<void> replaced = ReplaceFileInOneStep(source.string(), target.string());
  // With the handle now closed, the same call must succeed, move the text and remove the source.
  EXPECT_TRUE(replaced.ok()) << replaced.error().message;
  EXPECT_EQ("new", ReadAll(target));
  EXPECT_FALSE(fs::exists(source));
}

TEST_F(FileStepsWindows, ReplacingARunningProgramFails) {
  const fs::path program = folder_ / "running.exe";
  const fs::path source = folder_ / "new.exe";
  SuspendedCopy running(program);
  ASSERT_TRUE(running.process);
  std::ofstream(source, std::ios::binary) << "new";
  // The suspended copy holds running.exe as its program image, so replacing it must fail.
  const Result<void> replaced = ReplaceFileInOneStep(source.string(), program.string());
  ASSERT_FALSE(replaced.ok());
  EXPECT_EQ(ErrorCode::kInUse, replaced.error().code) << replaced.error().message;
  EXPECT_EQ("new", ReadAll(source));
  // Equal sizes show that the program file was left as it was copied, not overwritten by the
  // three-byte source.
  EXPECT_EQ(fs::file_size(ThisProgram()), fs::file_size(program));
}

// The SIDs the folder's own list of rights names.
std::vector<std::wstring> RightsHolders(const std::string& folder) {
  // The DACL pointer points into the descriptor, which is freed when this function returns. A
  // failed query or a null DACL gives an empty list, which then fails the test's match.
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring path = fs::path(folder).wstring();
  if (GetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  const UniqueLocalMemory owned(descriptor);
  std::vector<std::wstring> holders;
  for (DWORD i = 0; list != nullptr && i < list->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* entry = nullptr;
    // An entry that cannot be read is skipped. A SID that cannot be converted is recorded as "?",
    // so the entry still counts and the match fails.
    if (!GetAce(list, i, reinterpret_cast<void**>(&entry))) continue;
    wchar_t* text = nullptr;
    ConvertSidToStringSidW(&entry->SidStart, &text);
    const UniqueLocalMemory owned_text(text);
    holders.push_back(text != nullptr ? text : L"?");
  }
  return holders;
}

// Returns the current user's SID as text, read from the process token into a 256-byte buffer.
std::wstring ThisUser() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  const UniqueKernelHandle owned(token);
  BYTE user[256];
  DWORD size = sizeof user;
  GetTokenInformation(token, TokenUser, user, size, &size);
  wchar_t* text = nullptr;
  ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &text);
  const UniqueLocalMemory owned_text(text);
  return text;
}

TEST_F(FileStepsWindows, APrivateFolderLetsInOnlyThisUserAndTheSystem) {
  // The folder's list must name exactly two holders: this user and S-1-5-18, the well-known
  // LocalSystem SID.
  const auto made = CreatePrivateFolder(folder_.string(), "work-");
  ASSERT_TRUE(made.ok()) << made.error().message;
  // Nothing of the parent's (where everyone may read, under Wine).
  EXPECT_THAT(RightsHolders(*made), testing::UnorderedElementsAre(ThisUser(), L"S-1-5-18"));
}

TEST_F(FileStepsWindows, WatchesAProcessUntilItEnds) {
  SuspendedCopy child(folder_ / "child.exe");
  ASSERT_TRUE(child.process);
  // A suspended process still counts as running.
  const ProcessWatch watch(child.id);
  EXPECT_TRUE(watch.Running());
  // End terminates the child and waits for it, so the watch that was opened earlier must now see
  // that it has ended.
  child.End();
  EXPECT_FALSE(watch.Running());
  const long id = child.id;
  // Once these handles are closed, a watch begun afterwards on the old id must report no running
  // process.
  child.process.reset();
  child.thread.reset();
  // Gone before the watch began, or no process at all.
  EXPECT_FALSE(ProcessWatch(id).Running());
  // Ids 0 and -1 name no process, so these watches must report false.
  EXPECT_FALSE(ProcessWatch(0).Running());
  EXPECT_FALSE(ProcessWatch(-1).Running());
  EXPECT_TRUE(ProcessWatch(CurrentProcessId()).Running());
  // CurrentProcessId must agree with the Win32 id of this process.
  EXPECT_EQ(static_cast<long>(GetCurrentProcessId()), CurrentProcessId());
}

}  // namespace
}  // namespace tavrin::platform
