// The machine facts of the device identity, from Wine's system-management
// service and registry.
#include <cpuid.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "common/codecs.h"
#include "platform/device_identity.h"
#include "platform/identity.h"
#include "platform/windows/processor_query.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {
namespace {

using std::chrono::milliseconds;

std::string CpuSignature() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return {};
  char text[17];
  std::snprintf(text, sizeof text, "%08X%08X", edx, eax);
  return text;
}

TEST(WindowsIdentity, ProcessorIdIsTheCpuSignature) {
  // The first query in a new prefix starts Wine's management service, which
  // was seen to take longer than the program's 5 s; the limit itself is
  // tested below. The program's own read then finds the service running.
  const ProcessorQueryResult query = QueryProcessorIdWithTimeout(milliseconds(60000));
  ASSERT_FALSE(query.timedOut);
  const std::string expected = CpuSignature();
  ASSERT_EQ(expected.size(), 16u);
  EXPECT_EQ(std::wstring(expected.begin(), expected.end()), query.id);

  const Result<std::string> read = ReadProcessorId();
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, expected);
  EXPECT_EQ(GetDeviceKey(), Base64Encode(expected));
}

TEST(WindowsIdentity, QueryLimitedInTime) {
  // Generous: on a loaded machine Wine was seen to take more than 5 s to
  // start a thread right after an earlier query's worker ended.
  const ProcessorQueryResult quick =
      RunQueryWithTimeout([] { return std::wstring(L"BFEBFBFF000906EA"); }, milliseconds(30000));
  EXPECT_FALSE(quick.timedOut);
  EXPECT_EQ(quick.id, L"BFEBFBFF000906EA");

  // A query that hangs until told to go on: the caller leaves at the limit,
  // and the answer the worker gives afterwards goes nowhere.
  const UniqueKernelHandle go_on(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const UniqueKernelHandle finished(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(go_on && finished);
  const HANDLE go_on_raw = go_on.get();
  const HANDLE finished_raw = finished.get();
  const auto start = std::chrono::steady_clock::now();
  const ProcessorQueryResult slow = RunQueryWithTimeout(
      [go_on_raw, finished_raw] {
        WaitForSingleObject(go_on_raw, INFINITE);
        SetEvent(finished_raw);
        return std::wstring(L"late");
      },
      milliseconds(100));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(slow.timedOut);
  EXPECT_TRUE(slow.id.empty());
  EXPECT_GE(waited, milliseconds(100));
  EXPECT_LT(waited, milliseconds(3000));
  SetEvent(go_on_raw);
  EXPECT_EQ(WaitForSingleObject(finished_raw, 5000), WAIT_OBJECT_0);
}

// Sets a text value of the machine's description of itself for the life of
// the object, and puts back what was there.
class MachineValue {
 public:
  MachineValue(const wchar_t* name, const void* data, DWORD size) : name_(name) {
    HKEY raw = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\BIOS", 0,
                            KEY_READ | KEY_WRITE, &raw),
              ERROR_SUCCESS);
    key_.reset(raw);
    wchar_t previous[512] = {};
    DWORD previous_size = sizeof previous;
    DWORD type = 0;
    if (RegQueryValueExW(raw, name, nullptr, &type, reinterpret_cast<BYTE*>(previous),
                         &previous_size) == ERROR_SUCCESS) {
      previous_ = std::wstring(previous, previous_size / sizeof(wchar_t));
    }
    EXPECT_EQ(RegSetValueExW(raw, name, 0, REG_SZ, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
  }
  ~MachineValue() {
    if (previous_) {
      RegSetValueExW(key_.get(), name_, 0, REG_SZ, reinterpret_cast<const BYTE*>(previous_->data()),
                     static_cast<DWORD>(previous_->size() * sizeof(wchar_t)));
    } else {
      RegDeleteValueW(key_.get(), name_);
    }
  }
  MachineValue(const MachineValue&) = delete;
  MachineValue& operator=(const MachineValue&) = delete;

 private:
  const wchar_t* name_;
  UniqueRegistryKey key_;
  std::optional<std::wstring> previous_;
};

TEST(WindowsIdentity, MachineTextsFromTheRegistry) {
  // Wine gives each prefix a machine GUID of its own.
  const std::string machine = ReadMachineFallbackId();
  ASSERT_EQ(machine.size(), 36u) << machine;
  for (const std::size_t dash : {8u, 13u, 18u, 23u}) EXPECT_EQ(machine[dash], '-') << machine;

  struct Case {
    std::wstring stored;  // as written, terminating zero included or not
    std::string expected;
  };
  const Case cases[] = {
      {std::wstring(L"Mivora Labs\0", 12), "Mivora Labs"},
      {std::wstring(L"\u0645\u062e\u062a\u0628\u0631\0", 6),
       "\xd9\x85\xd8\xae\xd8\xaa\xd8\xa8\xd8\xb1"},
      // Stored without its zero: no byte past the data is read.
      {std::wstring(L"Workstation"), "Workstation"},
      // Only up to the first zero counts.
      {std::wstring(L"Desk\0top\0", 9), "Desk"},
      // 255 characters and the zero fill the 512 bytes; one more does not fit.
      {std::wstring(255, L'x') + L'\0', std::string(255, 'x')},
      {std::wstring(256, L'x') + L'\0', ""},
  };
  for (const Case& c : cases) {
    const DWORD size = static_cast<DWORD>(c.stored.size() * sizeof(wchar_t));
    const MachineValue vendor(L"SystemManufacturer", c.stored.data(), size);
    const MachineValue product(L"SystemProductName", c.stored.data(), size);
    EXPECT_EQ(ReadSystemVendor(), c.expected) << c.expected.size();
    EXPECT_EQ(ReadProductName(), c.expected) << c.expected.size();
  }
}

}  // namespace
}  // namespace tavrin::platform
