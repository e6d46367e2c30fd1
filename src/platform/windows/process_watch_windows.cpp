#include <windows.h>

#include <memory>
#include <utility>

#include "platform/process_watch.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

// The process's handle keeps its id from going to another process.
struct ProcessWatch::Handle {
  UniqueKernelHandle process;
};

ProcessWatch::ProcessWatch(long pid) : pid_(pid) {
  if (pid_ <= 0) return;
  UniqueKernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                         static_cast<DWORD>(pid_)));
  // No such process, or one of another user's that this one may not even
  // wait for: either way there is nothing here to wait for.
  gone_ = !process;
  if (process) handle_ = std::make_unique<Handle>(Handle{std::move(process)});
}

ProcessWatch::~ProcessWatch() = default;

bool ProcessWatch::Running() const {
  if (pid_ <= 0 || gone_ || !handle_) return false;
  return WaitForSingleObject(handle_->process.get(), 0) == WAIT_TIMEOUT;
}

long CurrentProcessId() {
  return static_cast<long>(GetCurrentProcessId());
}

}  // namespace tavrin::platform
