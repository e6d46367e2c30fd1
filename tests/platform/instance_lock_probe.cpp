// Holds the instance lock named by its first argument in a process of its own:
// sets the event named by the second once it holds it, and lets it go when
// the event named by the third is set. Exit code 0 when it held the lock, 3
// when the lock was in use, 1 on any other failure.
#include <windows.h>

#include "platform/instance_lock.h"
#include "platform/windows/win32_handles.h"

int main(int argc, char** argv) {
  using tavrin::platform::UniqueKernelHandle;
  if (argc != 4) return 1;
  const auto lock = tavrin::platform::InstanceLock::Acquire(argv[1]);
  if (!lock) return lock.error().code == tavrin::ErrorCode::kInUse ? 3 : 1;
  const UniqueKernelHandle held(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]));
  const UniqueKernelHandle release(OpenEventA(SYNCHRONIZE, FALSE, argv[3]));
  const bool waited = held && release && SetEvent(held.get()) != 0 &&
                      WaitForSingleObject(release.get(), 30000) == WAIT_OBJECT_0;
  return waited ? 0 : 1;
}
