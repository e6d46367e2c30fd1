// The single-instance lock on named mutexes, within one process and between
// two.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "platform/instance_lock.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {
namespace {

constexpr DWORD kProbeInUse = 3;

TEST(WindowsInstanceLock, HeldUntilReleased) {
  Result<std::unique_ptr<InstanceLock>> first = InstanceLock::Acquire("MivoraPlayer.WebView2.1f");
  ASSERT_TRUE(first) << first.error().message;
  // A second open conflicts even within one process, as the lock file does.
  const Result<std::unique_ptr<InstanceLock>> held =
      InstanceLock::Acquire("MivoraPlayer.WebView2.1f");
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().code, ErrorCode::kInUse);
  Result<std::unique_ptr<InstanceLock>> other = InstanceLock::Acquire("MivoraPlayer.WebView2.2f");
  EXPECT_TRUE(other);
  other->reset();
  first->reset();
  EXPECT_TRUE(InstanceLock::Acquire("MivoraPlayer.WebView2.1f"));
}

TEST(WindowsInstanceLock, RefusesNamesOutsideItsNamespace) {
  for (const char* name : {"", "Global\\MivoraPlayer", "..\\escape", "a/b"}) {
    const Result<std::unique_ptr<InstanceLock>> lock = InstanceLock::Acquire(name);
    ASSERT_FALSE(lock) << name;
    EXPECT_EQ(lock.error().code, ErrorCode::kInvalidInput) << name;
  }
}

// The probe beside this test program, holding `name` until told to let go.
class Probe {
 public:
  // `inherit`: the probe gets every inheritable handle of this process.
  explicit Probe(const std::string& name, bool inherit = false) {
    const std::wstring suffix = std::to_wstring(GetCurrentProcessId());
    const std::wstring held_name = L"Local\\TavrinProbeHeld" + suffix;
    const std::wstring release_name = L"Local\\TavrinProbeRelease" + suffix;
    held_.reset(CreateEventW(nullptr, TRUE, FALSE, held_name.c_str()));
    release_.reset(CreateEventW(nullptr, TRUE, FALSE, release_name.c_str()));
    EXPECT_TRUE(held_ && release_);

    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    path.resize(path.find_last_of(L'\\') + 1);
    path += L"instance_lock_probe.exe";
    std::wstring command =
        L"\"" + path + L"\" " + WideFromUtf8(name) + L" " + held_name + L" " + release_name;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    EXPECT_TRUE(CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, inherit, 0, nullptr,
                               nullptr, &startup, &started))
        << SystemErrorText(GetLastError());
    process_.reset(started.hProcess);
    UniqueKernelHandle thread(started.hThread);
  }

  // True once the probe holds the lock; false when it ended first.
  bool WaitUntilHeld() {
    const HANDLE either[] = {held_.get(), process_.get()};
    return WaitForMultipleObjects(2, either, FALSE, 10000) == WAIT_OBJECT_0;
  }
  DWORD Release() {
    SetEvent(release_.get());
    EXPECT_EQ(WaitForSingleObject(process_.get(), 10000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(process_.get(), &code);
    return code;
  }

 private:
  UniqueKernelHandle held_;
  UniqueKernelHandle release_;
  UniqueKernelHandle process_;
};

TEST(WindowsInstanceLock, OneHolderAcrossProcesses) {
  const std::string name = "MivoraPlayer.WebView2.probe" + std::to_string(GetCurrentProcessId());
  {
    // Held here: the other process is refused.
    Result<std::unique_ptr<InstanceLock>> mine = InstanceLock::Acquire(name);
    ASSERT_TRUE(mine);
    Probe probe(name);
    EXPECT_FALSE(probe.WaitUntilHeld());
    EXPECT_EQ(probe.Release(), kProbeInUse);
  }
  {
    // Held there: this process is refused until the other one ends.
    Probe probe(name);
    ASSERT_TRUE(probe.WaitUntilHeld());
    const Result<std::unique_ptr<InstanceLock>> refused = InstanceLock::Acquire(name);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::kInUse);
    EXPECT_EQ(probe.Release(), 0u);
    EXPECT_TRUE(InstanceLock::Acquire(name));
  }
}

TEST(WindowsInstanceLock, ProgramsStartedLaterDoNotKeepIt) {
  const std::string name = "MivoraPlayer.WebView2.kept" + std::to_string(GetCurrentProcessId());
  Result<std::unique_ptr<InstanceLock>> mine = InstanceLock::Acquire(name);
  ASSERT_TRUE(mine);
  // A program started while the lock is held, with the handles this process
  // lets its children inherit; it holds a lock of its own meanwhile.
  Probe probe(name + ".other", true);
  ASSERT_TRUE(probe.WaitUntilHeld());
  mine->reset();
  EXPECT_TRUE(InstanceLock::Acquire(name));
  EXPECT_EQ(probe.Release(), 0u);
}

}  // namespace
}  // namespace tavrin::platform
