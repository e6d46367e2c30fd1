// The scheme's handler in the current user's classes of Wine's registry.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <sddl.h>

#include <optional>
#include <string>

#include "platform/scheme_registration.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {
namespace {

const std::wstring kSchemeKey = L"Software\\Classes\\tavrintest";
const std::wstring kKeys[] = {kSchemeKey, kSchemeKey + L"\\DefaultIcon",
                              kSchemeKey + L"\\shell\\open\\command"};

struct Value {
  DWORD type = REG_NONE;
  std::wstring data;  // every byte stored, terminating zero included
};

std::optional<Value> ReadValue(const std::wstring& key, const wchar_t* name,
                               HKEY root = HKEY_CURRENT_USER) {
  DWORD size = 0;
  DWORD type = 0;
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  Value value{type, std::wstring(size / sizeof(wchar_t), L'\0')};
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, value.data.data(),
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.data.resize(size / sizeof(wchar_t));
  return value;
}

// The last-write times of the three keys: a registration that writes nothing
// leaves them as they were.
std::wstring LastWrites() {
  std::wstring times;
  for (const std::wstring& path : kKeys) {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) {
      return L"missing " + path;
    }
    const UniqueRegistryKey key(raw);
    FILETIME written{};
    RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, &written);
    times += std::to_wstring(written.dwHighDateTime) + L":" +
             std::to_wstring(written.dwLowDateTime) + L" ";
  }
  return times;
}

// Gives everyone the access `sddl` names on the three keys, in place of
// what they inherited.
void SetAccess(const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR raw_descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                                   &raw_descriptor, nullptr));
  const UniqueLocalMemory descriptor(raw_descriptor);
  for (const std::wstring& path : kKeys) {
    HKEY raw = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, WRITE_DAC, &raw), ERROR_SUCCESS);
    const UniqueRegistryKey key(raw);
    ASSERT_EQ(RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor.get()),
              ERROR_SUCCESS);
  }
}

class WindowsSchemeRegistration : public ::testing::Test {
 protected:
  void SetUp() override { RemoveKeys(); }
  void TearDown() override { RemoveKeys(); }

  static void RemoveKeys() {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSchemeKey.c_str(), 0, KEY_READ, &raw) == ERROR_SUCCESS) {
      RegCloseKey(raw);
      SetAccess(L"D:P(A;;KA;;;WD)");
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kSchemeKey.c_str());
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSchemeKey.c_str());
  }

  static SchemeRegistration Registration(const std::string& executable) {
    SchemeRegistration registration;
    registration.scheme = "tavrintest";
    registration.description = "Mivora Desktop Player";
    registration.executablePath = executable;
    return registration;
  }

  static void ExpectText(const std::wstring& key, const wchar_t* name, const std::wstring& text) {
    const std::optional<Value> value = ReadValue(key, name);
    ASSERT_TRUE(value) << Utf8FromWide(key);
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ)) << Utf8FromWide(key);
    EXPECT_EQ(value->data, text + L'\0') << Utf8FromWide(key);
  }
};

TEST_F(WindowsSchemeRegistration, WritesTheHandlerAndItsIcon) {
  struct Case {
    std::string executable;
    std::wstring command;
    std::wstring icon;
  };
  const Case cases[] = {
      {"C:\\Apps\\corvela.exe", L"\"C:\\Apps\\corvela.exe\" \"%1\"", L"C:\\Apps\\corvela.exe,1"},
      // Blanks and a name in Arabic.
      {"C:\\Program Files\\\xd9\x85\xd9\x8a\xd9\x81\xd9\x88\xd8\xb1\xd8\xa7\\corvela.exe",
       L"\"C:\\Program Files\\\u0645\u064a\u0641\u0648\u0631\u0627\\corvela.exe\" \"%1\"",
       L"C:\\Program Files\\\u0645\u064a\u0641\u0648\u0631\u0627\\corvela.exe,1"},
      // A path that could not be read still leaves a well-formed handler.
      {"", L"\"\" \"%1\"", L",1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    ASSERT_EQ(RegisterUrlScheme(Registration(c.executable)), 1);
    ExpectText(kSchemeKey, nullptr, L"Mivora Desktop Player");
    // The mark browsers look for: an empty text, one wide zero.
    ExpectText(kSchemeKey, L"URL Protocol", L"");
    ExpectText(kKeys[1], nullptr, c.icon);
    ExpectText(kKeys[2], nullptr, c.command);
  }
}

// Wine leaves a key's last-write time alone when a value is rewritten with the
// same data; Windows does not. Under Wine the closed keys below tell.
TEST_F(WindowsSchemeRegistration, UnchangedRegistrationWritesNothing) {
  ASSERT_EQ(RegisterUrlScheme(Registration("C:\\Apps\\corvela.exe")), 1);
  const std::wstring first = LastWrites();
  Sleep(20);
  ASSERT_EQ(RegisterUrlScheme(Registration("C:\\Apps\\corvela.exe")), 1);
  EXPECT_EQ(LastWrites(), first);

  // A moved program rewrites its values, and only its values.
  Sleep(20);
  ASSERT_EQ(RegisterUrlScheme(Registration("D:\\Moved\\corvela.exe")), 1);
  const std::wstring moved = LastWrites();
  EXPECT_NE(moved, first);
  ExpectText(kKeys[2], nullptr, L"\"D:\\Moved\\corvela.exe\" \"%1\"");
  ExpectText(kKeys[1], nullptr, L"D:\\Moved\\corvela.exe,1");
  ExpectText(kSchemeKey, nullptr, L"Mivora Desktop Player");
}

TEST_F(WindowsSchemeRegistration, UnchangedRegistrationNeedsNoWriteAccess) {
  ASSERT_EQ(RegisterUrlScheme(Registration("C:\\Apps\\corvela.exe")), 1);
  SetAccess(L"D:P(A;;KR;;;WD)");
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kSchemeKey.c_str(), 0, KEY_SET_VALUE, &raw),
            ERROR_ACCESS_DENIED);

  // Nothing to write: nothing is tried, here or in the machine's classes.
  ASSERT_EQ(RegisterUrlScheme(Registration("C:\\Apps\\corvela.exe")), 1);
  EXPECT_FALSE(ReadValue(kSchemeKey, nullptr, HKEY_LOCAL_MACHINE));

  // A moved program cannot write the user's classes: the scheme key goes to
  // the machine's, and the user's keys keep what they held.
  ASSERT_EQ(RegisterUrlScheme(Registration("D:\\Moved\\corvela.exe")), 1);
  const std::optional<Value> machine = ReadValue(kSchemeKey, nullptr, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(machine);
  EXPECT_EQ(machine->data, std::wstring(L"Mivora Desktop Player") + L'\0');
  const std::optional<Value> mark = ReadValue(kSchemeKey, L"URL Protocol", HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->data, std::wstring(1, L'\0'));
  ExpectText(kKeys[2], nullptr, L"\"C:\\Apps\\corvela.exe\" \"%1\"");
}

TEST_F(WindowsSchemeRegistration, RepairsValuesOfTheWrongKind) {
  // An icon written as an expandable text and a missing mark: both are put
  // right.
  ASSERT_EQ(RegisterUrlScheme(Registration("C:\\Apps\\corvela.exe")), 1);
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKeys[1].c_str(), 0, KEY_WRITE, &raw), ERROR_SUCCESS);
  UniqueRegistryKey icon(raw);
  const std::wstring icon_text = L"C:\\Apps\\corvela.exe,1";
  ASSERT_EQ(RegSetValueExW(icon.get(), nullptr, 0, REG_EXPAND_SZ,
                           reinterpret_cast<const BYTE*>(icon_text.c_str()),
                           static_cast<DWORD>((icon_text.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  icon.reset();
  ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, kSchemeKey.c_str(), L"URL Protocol"),
            ERROR_SUCCESS);

  ASSERT_EQ(RegisterUrlScheme(Registration("C:\\Apps\\corvela.exe")), 1);
  ExpectText(kKeys[1], nullptr, icon_text);
  ExpectText(kSchemeKey, L"URL Protocol", L"");
}

}  // namespace
}  // namespace tavrin::platform
