// What the Windows floor's tests read back from the desktop under Wine: the
// windows a process shows and their texts, the clipboard, the pixels on the
// screen, and the programs they start.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/win32_handles.h"

namespace tavrin::test {

// Polls `condition` every 50 ms until it holds or `limit` has passed.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// A top-level window of process `pid` of the class and with the title
// given, visible; null when none shows within `limit`.
HWND WaitForWindow(DWORD pid, const std::wstring& windowClass, const std::wstring& title,
                   std::chrono::milliseconds limit);

// Every top-level window of process `pid`, shown or not.
std::vector<HWND> WindowsOf(DWORD pid);

// A window's text, asked of the window itself (a control of another process
// keeps its text where only the window can read it).
std::wstring TextOf(HWND window);

// The path of the program process `pid` runs; empty when unknown.
std::wstring ProgramPath(DWORD pid);

// The clipboard's Unicode text; nothing when it holds none.
std::optional<std::wstring> ClipboardText();
void EmptyTheClipboard();

// A program a test started, itself or through the code under test, ended
// when the holder goes if it still runs: a program left behind would keep
// the Wine desktop, and CTest's output pipe with it, open.
class StartedProgram {
 public:
  // Starts it: `commandLine` starts with the program's path in quotes.
  // `flags` as CreateProcessW takes them.
  explicit StartedProgram(const std::wstring& commandLine, DWORD flags = 0);
  // Takes over the running process `pid`.
  explicit StartedProgram(DWORD pid);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  bool Started() const { return process_.valid(); }
  DWORD Id() const { return id_; }
  // The exit code once it has ended within `limit`.
  std::optional<DWORD> WaitForExit(std::chrono::milliseconds limit);

 private:
  platform::UniqueKernelHandle process_;
  DWORD id_ = 0;
};

// Pixels of the screen, as it shows them.
struct ScreenCapture {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;  // rows from the top
  COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
ScreenCapture CaptureScreen(const RECT& area);

// Rows [top, bottom) of a capture that hold a line of text.
struct TextLine {
  int top = 0;
  int bottom = 0;
};

// The lines of text in a capture: runs of rows holding ink, a pixel unlike
// the capture's most frequent colour (the background).
std::vector<TextLine> InkLines(const ScreenCapture& capture);

// How much of the line's width, from its first inked column to its last,
// its top row covers: from 0 to 1. The boxes a font draws for letters it
// lacks are flat-topped across the whole line; letters are not (in Arabic
// only the tips of a few tall letters reach the top).
double TopRowCoverage(const ScreenCapture& capture, TextLine line);

// The folder of the running test program, with a trailing backslash.
std::wstring TestProgramFolder();

}  // namespace tavrin::test
