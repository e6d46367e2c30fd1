// The URL scheme's handler in the current user's classes: the scheme key with
// its description and the URL-protocol mark, the icon, and the command that
// receives the link as its one argument.
#include <windows.h>

#include <optional>
#include <string>

#include "platform/scheme_registration.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

// Created with read access too, to see whether a value already holds what it
// should: a value that does is not written again.
constexpr REGSAM kAccess = KEY_READ | KEY_WRITE;

UniqueRegistryKey CreateKey(HKEY root, const std::wstring& path) {
  HKEY raw = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, kAccess, nullptr, &raw, nullptr) !=
      ERROR_SUCCESS) {
    return UniqueRegistryKey();
  }
  return UniqueRegistryKey(raw);
}

// A plain text value. Without RRF_NOEXPAND an expandable text would pass for
// one, expanded, and never be rewritten.
constexpr DWORD kPlainText = RRF_RT_REG_SZ | RRF_NOEXPAND;

std::optional<std::wstring> ReadText(HKEY key, const wchar_t* name) {
  DWORD size = 0;
  if (RegGetValueW(key, nullptr, name, kPlainText, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(key, nullptr, name, kPlainText, nullptr, text.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  text.resize(size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

bool HoldsText(const std::wstring& path, const wchar_t* name, const std::wstring& text) {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) {
    return false;
  }
  const UniqueRegistryKey key(raw);
  return ReadText(key.get(), name) == text;
}

// A failed write is not reported: the registration as a whole stands or
// falls with its scheme key.
void SetTextIfDifferent(HKEY key, const wchar_t* name, const std::wstring& text) {
  if (ReadText(key, name) == text) return;
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

int RegisterUrlScheme(const SchemeRegistration& registration) {
  const std::wstring scheme_path = L"Software\\Classes\\" + WideFromUtf8(registration.scheme);
  const std::wstring executable = WideFromUtf8(registration.executablePath);
  const std::wstring description = WideFromUtf8(registration.description);
  const std::wstring icon_path = scheme_path + L"\\DefaultIcon";
  const std::wstring icon = executable + L",1";
  const std::wstring command_path = scheme_path + L"\\shell\\open\\command";
  // Both quoted: a path with blanks stays one program, and a link with
  // blanks or '&' arrives as one argument.
  const std::wstring command = L"\"" + executable + L"\" \"%1\"";

  // An unchanged registration is only read: it asks for no write access, so
  // it stands where the user's classes are closed to writing.
  if (HoldsText(scheme_path, nullptr, description) &&
      HoldsText(scheme_path, L"URL Protocol", L"") && HoldsText(icon_path, nullptr, icon) &&
      HoldsText(command_path, nullptr, command)) {
    return 1;
  }

  // The machine's classes are tried only when the user's cannot be written.
  UniqueRegistryKey scheme = CreateKey(HKEY_CURRENT_USER, scheme_path);
  if (!scheme) scheme = CreateKey(HKEY_LOCAL_MACHINE, scheme_path);
  if (!scheme) return 0;
  SetTextIfDifferent(scheme.get(), nullptr, description);
  SetTextIfDifferent(scheme.get(), L"URL Protocol", L"");
  scheme.reset();

  if (const UniqueRegistryKey key = CreateKey(HKEY_CURRENT_USER, icon_path)) {
    SetTextIfDifferent(key.get(), nullptr, icon);
  }
  if (const UniqueRegistryKey key = CreateKey(HKEY_CURRENT_USER, command_path)) {
    SetTextIfDifferent(key.get(), nullptr, command);
  }
  return 1;
}

}  // namespace tavrin::platform
