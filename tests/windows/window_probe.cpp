// Looks at the top-level windows of the session for the program's tests, as a
// user would: waits for a window with a given title, prints the texts of its
// controls, and presses one of its buttons.
//
//   window_probe wait TITLE SECONDS        prints the window's class and its
//                                          controls' texts, one per line
//   window_probe press TITLE BUTTON-TEXT   clicks the button with that text
//   window_probe gone TITLE SECONDS        waits until no such window is left
// Exit code 0 on success, 1 when the window (or button) is not found in time.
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

std::wstring TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

HWND FindTitled(const std::wstring& title) {
  struct Search {
    const std::wstring* title;
    HWND found;
  } search{&title, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (IsWindowVisible(window) && TextOf(window) == *s->title) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitFor(const std::wstring& title, double seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (HWND window = FindTitled(title)) return window;
    Sleep(100);
  }
  return nullptr;
}

std::vector<HWND> Controls(HWND window) {
  std::vector<HWND> controls;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&controls));
  return controls;
}

std::wstring Wide(const char* text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), size);
  out.resize(static_cast<std::size_t>(size > 0 ? size - 1 : 0));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: window_probe wait|press|gone TITLE ARG\n", stderr);
    return 2;
  }
  const std::string command = argv[1];
  const std::wstring title = Wide(argv[2]);
  if (command == "wait") {
    HWND window = WaitFor(title, std::atof(argv[3]));
    if (!window) return 1;
    std::printf("class: %s\n", Utf8(ClassOf(window)).c_str());
    for (HWND control : Controls(window)) {
      const std::wstring text = TextOf(control);
      if (!text.empty()) std::printf("%s\n", Utf8(text).c_str());
    }
    return 0;
  }
  if (command == "press") {
    HWND window = WaitFor(title, 10);
    if (!window) return 1;
    const std::wstring button = Wide(argv[3]);
    for (HWND control : Controls(window)) {
      std::wstring text = TextOf(control);
      // A button's access key marker does not count.
      std::erase(text, L'&');
      if (text == button) {
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                     reinterpret_cast<LPARAM>(control));
        return 0;
      }
    }
    return 1;
  }
  if (command == "gone") {
    for (int i = 0; i < std::atof(argv[3]) * 10; ++i) {
      if (!FindTitled(title)) return 0;
      Sleep(100);
    }
    return 1;
  }
  return 2;
}
