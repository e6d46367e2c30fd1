// The per-session, per-mode single-instance guard: a named lock private to the
// user's session, held for the life of the process.
#pragma once

#include <memory>
#include <string>

#include "common/result.h"

namespace tavrin::platform {

class InstanceLock {
 public:
  // The lock, now held by this process. kInUse: another process (or another
  // acquisition in this one) holds it; kInvalidInput: `name` is empty or
  // holds a path separator; kIo: the lock cannot be created or taken.
  static Result<std::unique_ptr<InstanceLock>> Acquire(const std::string& name);

  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  // Releases the lock.
  virtual ~InstanceLock() = default;

 protected:
  InstanceLock() = default;
};

}  // namespace tavrin::platform
