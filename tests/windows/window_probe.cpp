// Looks at the top-level windows of the session for the program's tests, as a
// user would: waits for a window with a given title, prints the texts of its
// controls, and presses one of its buttons.
//
//   window_probe wait TITLE SECONDS        prints the window's class and its
//                                          controls' texts, one per line
//   window_probe press TITLE BUTTON-TEXT   clicks the button with that text
//   window_probe close TITLE SECONDS       closes the window, as its close
//                                          button does
//   window_probe gone TITLE SECONDS        waits until no such window is left
// Exit code 0 on success, 1 when the window (or button) is not found in time.
#include <windows.h>

#include <cstdio>
#include <cwchar>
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

// WM_GETTEXT, not GetWindowText: that one does not read the text of another
// process's edit controls.
std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) {
    return {};
  }
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 2000, &copied);
  text.resize(static_cast<std::size_t>(copied));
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

}  // namespace

// wmain: titles such as "Tavrin - خطأ" do not survive the ANSI code page.
int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fputs("usage: window_probe wait|press|close|gone TITLE ARG\n", stderr);
    return 2;
  }
  const std::wstring command = argv[1];
  const std::wstring title = argv[2];
  const double seconds = std::wcstod(argv[3], nullptr);
  if (command == L"wait") {
    HWND window = WaitFor(title, seconds);
    if (!window) return 1;
    std::printf("class: %s\n", Utf8(ClassOf(window)).c_str());
    for (HWND control : Controls(window)) {
      const std::wstring text = TextOf(control);
      if (!text.empty()) std::printf("%s\n", Utf8(text).c_str());
    }
    return 0;
  }
  if (command == L"press") {
    HWND window = WaitFor(title, 10);
    if (!window) return 1;
    const std::wstring button = argv[3];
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
  // Closes the window as its close button does.
  if (command == L"close") {
    HWND window = WaitFor(title, seconds);
    if (!window) return 1;
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (command == L"gone") {
    for (int i = 0; i < seconds * 10; ++i) {
      if (!FindTitled(title)) return 0;
      Sleep(100);
    }
    return 1;
  }
  return 2;
}
