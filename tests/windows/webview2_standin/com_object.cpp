#include "com_object.h"

#include <cstring>

#include "platform/windows/text_conversion.h"

namespace tavrin::standin {

std::wstring Wide(std::string_view text) {
  return platform::WideFromUtf8(text);
}

std::string Utf8(const wchar_t* text) {
  return text == nullptr ? std::string() : platform::Utf8FromWide(text);
}

HRESULT GiveOutText(std::string_view text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  const std::wstring wide = Wide(text);
  // The size counts the terminating null, so "ab" copies 3 wide characters.
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*out, wide.c_str(), bytes);
  return S_OK;
}

std::string TakeText(HRESULT result, LPWSTR text) {
  std::string taken = SUCCEEDED(result) ? Utf8(text) : std::string();
  CoTaskMemFree(text);
  return taken;
}

}  // namespace tavrin::standin
