// The Windows floor's own helpers, on Wine's Win32.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {
namespace {

// GetHandleInformation fails for a handle value that is no longer open in this process, so a
// nonzero result means the handle is still open.
bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != 0;
}

// Moving leaves the source empty and the kernel handle open; Close on the new owner closes it
// once. A failed CreateFileW must leave the holder empty, and Close on an empty holder still
// reports true.
TEST(Win32Handles, KernelHandlesCloseOnceAndNoneHasTwoSpellings) {
  UniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  const HANDLE raw = event.get();
  UniqueKernelHandle moved(std::move(event));
  EXPECT_FALSE(event);
  EXPECT_TRUE(IsOpen(raw));
  EXPECT_TRUE(moved.Close());
  EXPECT_FALSE(IsOpen(raw));

  // CreateFileW answers INVALID_HANDLE_VALUE, not NULL, for no file.
  UniqueKernelHandle missing(
      CreateFileW(L"Z:\\no\\such\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(missing);
  EXPECT_TRUE(missing.Close());
}

// The whole TavrinTest tree is deleted at the end, so the next run creates the key afresh. After
// Close the holder must test as empty.
TEST(Win32Handles, RegistryKey) {
  const wchar_t* path = L"Software\\TavrinTest\\Handles";
  HKEY raw = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw,
                            nullptr),
            ERROR_SUCCESS);
  UniqueRegistryKey key(raw);
  EXPECT_TRUE(key.Close());
  EXPECT_FALSE(key);
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TavrinTest"), ERROR_SUCCESS);
}

TEST(TextConversion, Utf8AndUtf16RoundTrip) {
  // English, Arabic and a character outside the basic plane.
  const std::string texts[] = {"", "Tavrin", "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7",
                               "\xf0\x9f\x93\x84 lesson"};
  // The empty string is included, so the conversions must handle a zero length both ways.
  for (const std::string& text : texts) {
    EXPECT_EQ(Utf8FromWide(WideFromUtf8(text)), text);
  }
  EXPECT_EQ(WideFromUtf8("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7"),
            L"\u0645\u0631\u062d\u0628\u0627");
  // A four-byte UTF-8 sequence becomes two UTF-16 units.
  EXPECT_EQ(WideFromUtf8("\xf0\x9f\x93\x84").size(), 2u);  // a surrogate pair
}

// The system's message is trimmed of line breaks and its final period. A code the system has no
// text for falls back to "error " plus the code in decimal.
TEST(TextConversion, SystemErrorTextIsOneLine) {
  const std::string text = SystemErrorText(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_NE(text.back(), '.');
  EXPECT_EQ(SystemErrorText(0x2badbeef), "error " + std::to_string(0x2badbeef));
}

}  // namespace
}  // namespace tavrin::platform
