#include <windows.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/clipboard.h"
#include "platform/display.h"
#include "platform/windows/clipboard_text.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

constexpr std::chrono::milliseconds kOpenWait{2000};
constexpr std::chrono::milliseconds kOpenRetry{20};

// The clipboard, opened by this thread until the holder goes.
class OpenClipboardHolder {
 public:
  explicit OpenClipboardHolder(HWND owner) {
    const auto deadline = std::chrono::steady_clock::now() + kOpenWait;
    while (!(open_ = OpenClipboard(owner) != FALSE) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(kOpenRetry);
    }
  }
  ~OpenClipboardHolder() {
    if (open_) CloseClipboard();
  }
  OpenClipboardHolder(const OpenClipboardHolder&) = delete;
  OpenClipboardHolder& operator=(const OpenClipboardHolder&) = delete;

  explicit operator bool() const { return open_; }

 private:
  bool open_ = false;
};

}  // namespace

bool PutTextOnClipboard(HWND owner, std::wstring_view text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  UniqueGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
  if (!memory) return false;
  auto* target = static_cast<wchar_t*>(GlobalLock(memory.get()));
  if (target == nullptr) return false;
  std::memcpy(target, text.data(), text.size() * sizeof(wchar_t));
  target[text.size()] = L'\0';
  GlobalUnlock(memory.get());

  const OpenClipboardHolder clipboard(owner);
  if (!clipboard || !EmptyClipboard()) return false;
  if (SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr) return false;
  static_cast<void>(memory.release());  // the system's now
  return true;
}

// Any thread: the clipboard belongs to no thread here.
void SetClipboardText(const std::string& text) {
  if (!HasGraphicalSession()) return;
  PutTextOnClipboard(nullptr, WideFromUtf8(text));
}

// Nothing to hand over: the system keeps the clipboard's text itself once
// the process has ended.
void StoreClipboard() {}

}  // namespace tavrin::platform
