/*
 * Win32 helpers for desktop tests: finding a process's windows and reading their text, starting or
 * attaching to processes that are terminated if still running when the holder is destroyed,
 * reading the clipboard, and capturing a screen rectangle to find rows of text in it. WaitFor is
 * the polling loop that the window search builds on. Window text is read through message timeouts,
 * so a hung target yields an empty string instead of blocking the test. InkLines and
 * TopRowCoverage both treat the most common colour in the capture as the background.
 */
#include "windows_desktop.h"

#include <algorithm>
#include <map>
#include <thread>
#include <utility>

namespace tavrin::test {

// Checks the condition before the deadline, so a condition that is already true succeeds even with
// a zero limit. After that it checks again after each 50 ms sleep.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::vector<HWND> WindowsOf(DWORD pid) {
  std::pair<DWORD, std::vector<HWND>> search{pid, {}};
  // EnumWindows walks the top-level windows. The pair travels through the LPARAM because the
  // callback is a captureless lambda converted to a function pointer. Returning TRUE keeps the
  // enumeration going.
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& [wanted, found] = *reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == wanted) found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

std::wstring TextOf(HWND window) {
  constexpr UINT kLimit = 5000;
  DWORD_PTR length = 0;
  // With SMTO_ABORTIFHUNG and a 5 s limit, a hung or failing window gives an empty string.
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kLimit, &length)) {
    return {};
  }
  // Leaves one extra slot for the terminating null that WM_GETTEXT writes.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, kLimit, &copied)) {
    return {};
  }
  // Trims to the characters actually copied, but never beyond the length reported first, in case
  // the text changed in between.
  text.resize(std::min<std::size_t>(copied, length));
  return text;
}

HWND WaitForWindow(DWORD pid, const std::wstring& windowClass, const std::wstring& title,
                   std::chrono::milliseconds limit) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        for (const HWND window : WindowsOf(pid)) {
          // Class names longer than 63 characters are truncated and so can never match.
          wchar_t name[64] = {};
          GetClassNameW(window, name, static_cast<int>(std::size(name)));
          // The first visible window whose class and title both match ends the wait. If none
          // matches within the limit, found stays null.
          if (name == windowClass && TextOf(window) == title && IsWindowVisible(window)) {
            found = window;
            return true;
          }
        }
        return false;
      },
      limit);
  return found;
}

std::wstring ProgramPath(DWORD pid) {
  const platform::UniqueKernelHandle process(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return {};
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  // On success the call replaces length with the character count, without the null, and the buffer
  // is trimmed to it.
  if (!QueryFullProcessImageNameW(process.get(), 0, path.data(), &length)) return {};
  path.resize(length);
  return path;
}

std::optional<std::wstring> ClipboardText() {
  if (!OpenClipboard(nullptr)) return std::nullopt;
  std::optional<std::wstring> text;
  // If the clipboard holds no Unicode text, or the lock fails, the result stays nullopt.
  if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void EmptyTheClipboard() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

StartedProgram::StartedProgram(const std::wstring& commandLine, DWORD flags) {
  std::wstring line = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                      &startup, &started)) {
    // On failure no process handle is held, so WaitForExit returns nullopt and the destructor does
    // nothing.
    return;
  }
  // The thread handle is wrapped only so that it is closed; only the process handle is kept.
  const platform::UniqueKernelHandle thread(started.hThread);
  process_.reset(started.hProcess);
  id_ = started.dwProcessId;
}

// Opens the process with the rights WaitForExit and the destructor use: waiting, termination and
// limited query.
StartedProgram::StartedProgram(DWORD pid)
    : process_(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION,
                           FALSE, pid)),
      id_(pid) {}

StartedProgram::~StartedProgram() {
  // A test that failed half-way leaves no program behind in the prefix.
  if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.get(), 99);
  }
}

std::optional<DWORD> StartedProgram::WaitForExit(std::chrono::milliseconds limit) {
  // A missing handle, a timeout or a failed wait all give nullopt. The exit code is read only
  // after the process has ended.
  if (!process_ ||
      WaitForSingleObject(process_.get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_.get(), &code);
  return code;
}

namespace {

// The screen's drawing context, given back when the holder goes.
class ScreenContext {
 public:
  ScreenContext() : context_(GetDC(nullptr)) {}
  ~ScreenContext() {
    if (context_ != nullptr) ReleaseDC(nullptr, context_);
  }
  ScreenContext(const ScreenContext&) = delete;
  ScreenContext& operator=(const ScreenContext&) = delete;
  HDC get() const { return context_; }

 private:
  HDC context_;
};

}  // namespace

ScreenCapture CaptureScreen(const RECT& area) {
  ScreenCapture capture;
  capture.width = area.right - area.left;
  capture.height = area.bottom - area.top;
  // An empty or inverted rectangle gives an empty capture with zero size.
  if (capture.width <= 0 || capture.height <= 0) return {};
  const ScreenContext screen;
  const platform::UniqueMemoryContext memory(CreateCompatibleDC(screen.get()));
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = capture.width;
  format.bmiHeader.biHeight = -capture.height;  // top row first
  format.bmiHeader.biPlanes = 1;
  // 32 bits per pixel lets the section be read as one DWORD per pixel.
  format.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const platform::UniqueGdiObject<HBITMAP> bitmap(
      CreateDIBSection(memory.get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!memory || !bitmap) return {};
  const HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
  BitBlt(memory.get(), 0, 0, capture.width, capture.height, screen.get(), area.left, area.top,
         SRCCOPY);
  // Makes sure the blit has reached the section's memory before the pixels are read.
  GdiFlush();
  const auto* pixels = static_cast<const DWORD*>(bits);
  capture.pixels.assign(pixels, pixels + static_cast<std::size_t>(capture.width) * capture.height);
  // Keeps only the low 24 colour bits, so pixels compare by colour alone.
  for (COLORREF& pixel : capture.pixels) pixel &= 0xFFFFFF;
  // Selects the previous bitmap back before the memory context and the bitmap are destroyed.
  SelectObject(memory.get(), previous);
  return capture;
}

namespace {

// Returns the most frequent pixel value. On a tie, max_element keeps the first entry, which is the
// lowest COLORREF.
COLORREF Background(const ScreenCapture& capture) {
  std::map<COLORREF, int> counts;
  for (const COLORREF pixel : capture.pixels) ++counts[pixel];
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

}  // namespace

std::vector<TextLine> InkLines(const ScreenCapture& capture) {
  std::vector<TextLine> lines;
  if (capture.pixels.empty()) return lines;
  const COLORREF background = Background(capture);
  bool in_line = false;
  // Runs one row past the bottom, which counts as blank, so a line reaching the last row still
  // gets its bottom set. For example, ink on rows 3 to 5 gives {3, 6}, with bottom exclusive.
  for (int y = 0; y <= capture.height; ++y) {
    bool ink = false;
    for (int x = 0; y < capture.height && x < capture.width && !ink; ++x) {
      ink = capture.At(x, y) != background;
    }
    if (ink && !in_line) lines.push_back({y, y});
    if (!ink && in_line) lines.back().bottom = y;
    in_line = ink;
  }
  return lines;
}

// Finds the leftmost and rightmost ink columns across the line's rows, then the share of those
// columns that has ink on the line's top row. For example, ink spanning x 10 to 19 with 5 inked
// pixels on the top row gives 0.5. A line without ink gives 0.
double TopRowCoverage(const ScreenCapture& capture, TextLine line) {
  const COLORREF background = Background(capture);
  int first = capture.width;
  int last = -1;
  for (int y = line.top; y < line.bottom; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      if (capture.At(x, y) == background) continue;
      first = std::min(first, x);
      last = std::max(last, x);
    }
  }
  if (last < first) return 0;
  int top = 0;
  for (int x = first; x <= last; ++x) top += capture.At(x, line.top) != background ? 1 : 0;
  return static_cast<double>(top) / (last - first + 1);
}

std::wstring TestProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  // GetModuleFileNameW returns the number of characters written, so the resize trims the buffer to
  // the test program's own path.
  path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
  // Keeps everything up to and including the last backslash, so the folder ends with a separator.
  path.resize(path.find_last_of(L'\\') + 1);
  return path;
}

}  // namespace tavrin::test
