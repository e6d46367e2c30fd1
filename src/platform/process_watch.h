// Watching another process (by id) until it ends.
#pragma once

#include <memory>

namespace tavrin::platform {

// Opened once, early, so that a process id reused after the watched process
// ended is not mistaken for it. Not copyable; the handle is closed with it.
class ProcessWatch {
 public:
  explicit ProcessWatch(long pid);
  ~ProcessWatch();
  ProcessWatch(const ProcessWatch&) = delete;
  ProcessWatch& operator=(const ProcessWatch&) = delete;

  // True while the process exists (a zombie counts as ended). A process that
  // was already gone, or an id of 0 or less, is never running.
  bool Running() const;

 private:
  struct Handle;  // the system's handle of the process, when one could be opened
  long pid_;
  std::unique_ptr<Handle> handle_;
  bool gone_ = false;  // the process had ended before the watch began
};

// The id of the calling process.
long CurrentProcessId();

}  // namespace tavrin::platform
