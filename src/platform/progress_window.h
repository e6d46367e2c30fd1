// The updater's small always-on-top window: a title, a two-line status
// (English above Arabic) and a pulsing progress bar.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace tavrin::platform {

class ProgressWindow {
 public:
  // Shows the window centred on the screen. Without a graphical session the
  // window is not shown, and every call below only waits where it would
  // have kept the window alive.
  ProgressWindow(const std::string& title, const std::string& status);
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  void SetStatus(const std::string& text);
  // Shows the status in the colour of an error.
  void MarkStatusAsError();
  void HideProgressBar();
  // Keeps the window painted and responsive for `duration`.
  void Pump(std::chrono::milliseconds duration);
  void Close();

 private:
  struct Widgets;
  std::unique_ptr<Widgets> widgets_;
};

}  // namespace tavrin::platform
