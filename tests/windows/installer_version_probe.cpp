// Reads the version resource of each program named, as the system's file
// properties do, for the installer's test: one line a file, tab-separated:
//   OriginalFilename FileVersion ProductVersion ProductName FileDescription
// (the texts of the resource's first translation).
// Exit code 0, or 1 when a file has no version resource.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

bool PrintVersion(const wchar_t* file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
  if (size == 0) return false;
  std::vector<unsigned char> info(size);
  if (!GetFileVersionInfoW(file, 0, size, info.data())) return false;

  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translations = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &length) ||
      length < sizeof(Translation)) {
    return false;
  }
  wchar_t block[64];
  swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translations[0].language,
           translations[0].codePage);

  std::string line;
  for (const wchar_t* name : {L"OriginalFilename", L"FileVersion", L"ProductVersion",
                              L"ProductName", L"FileDescription"}) {
    wchar_t* text = nullptr;
    UINT characters = 0;
    std::wstring value;
    if (VerQueryValueW(info.data(), (std::wstring(block) + name).c_str(),
                       reinterpret_cast<void**>(&text), &characters) &&
        characters > 0) {
      value.assign(text);
    }
    if (!line.empty()) line += '\t';
    line += Utf8(value);
  }
  std::printf("%s\n", line.c_str());
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int result = 0;
  for (int i = 1; i < argc; ++i) {
    if (!PrintVersion(argv[i])) {
      std::printf("no version resource\n");
      result = 1;
    }
  }
  return result;
}
