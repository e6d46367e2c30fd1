// The per-session, per-mode single-instance guard: a lock in a folder private
// to the user, held for the life of the process.
#pragma once

#include <memory>
#include <string>

#include "common/result.h"

namespace tavrin::platform {

class InstanceLock {
 public:
  // The lock, now held by this process. kInUse: another process (or another
  // open of it) holds it; kInvalidInput or kIo: the lock file cannot be
  // created or locked. `name` is a plain file name (InstanceLockFolder).
  static Result<std::unique_ptr<InstanceLock>> Acquire(const std::string& name);

  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  // Releases the lock. The file stays (removing it would race with a
  // process that has just opened it).
  virtual ~InstanceLock() = default;

 protected:
  InstanceLock() = default;
};

// The folder lock files go to, made when needed; empty when no folder that
// only this user can change is available.
std::string InstanceLockFolder();

}  // namespace tavrin::platform
