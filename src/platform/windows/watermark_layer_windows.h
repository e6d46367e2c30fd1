// The watermark over a top-level window: a layered popup the window owns, so
// that it stays just above the window and every child window in it (web
// content included), covering the window's client area. It takes no input:
// clicks, scrolling and keys reach the window under it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace tavrin::platform {

class WatermarkLayer {
 public:
  // nullptr when its window cannot be made.
  static std::unique_ptr<WatermarkLayer> Create(HWND owner);

  // Destroys its window unless the owner's destruction took it already.
  ~WatermarkLayer();
  WatermarkLayer(const WatermarkLayer&) = delete;
  WatermarkLayer& operator=(const WatermarkLayer&) = delete;

  // Draws the text (an empty one draws nothing).
  void SetText(const std::wstring& text);
  // Covers the owner's client area again after it moved or changed size.
  void Follow();
  // Hidden while the owner's content is (minimised).
  void SetShown(bool shown);

  // The layer's window; nullptr once it is gone.
  HWND Handle() const { return window_; }

 private:
  explicit WatermarkLayer(HWND owner) : owner_(owner) {}
  static LRESULT CALLBACK LayerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Render(const RECT& area);
  void UpdateVisibility();

  HWND owner_;
  HWND window_ = nullptr;
  std::wstring text_;
  bool shown_ = true;
  SIZE rendered_{0, 0};
  bool drawn_ = false;
};

}  // namespace tavrin::platform
