// Named mutexes in the session's namespace ("Local\"), so the guard holds per
// logon session. The mutex is never waited on: that it exists is the lock.
#include <windows.h>

#include <memory>
#include <utility>

#include "platform/instance_lock.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"

namespace tavrin::platform {

namespace {

class NamedMutex final : public InstanceLock {
 public:
  explicit NamedMutex(UniqueKernelHandle mutex) : mutex_(std::move(mutex)) {}

 private:
  UniqueKernelHandle mutex_;
};

}  // namespace

Result<std::unique_ptr<InstanceLock>> InstanceLock::Acquire(const std::string& name) {
  // A backslash would reach into another namespace of the object manager.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos) {
    return MakeError(ErrorCode::kInvalidInput, "not a lock name: " + name);
  }
  const std::wstring full_name = L"Local\\" + WideFromUtf8(name);
  // Not inheritable: a program started later must not keep the lock alive.
  UniqueKernelHandle mutex(CreateMutexW(nullptr, FALSE, full_name.c_str()));
  const DWORD error = GetLastError();
  if (!mutex) {
    return MakeError(ErrorCode::kIo,
                     "cannot create the lock " + name + ": " + SystemErrorText(error));
  }
  if (error == ERROR_ALREADY_EXISTS) return MakeError(ErrorCode::kInUse, name + " is held");
  return std::unique_ptr<InstanceLock>(std::make_unique<NamedMutex>(std::move(mutex)));
}

}  // namespace tavrin::platform
