// The per-session, per-mode single-instance guard: a lock file in the user's
// runtime folder, held with flock for the life of the process.
#pragma once

#include <memory>
#include <string>

namespace tavrin::platform {

class InstanceLock {
 public:
  enum class Outcome {
    kAcquired,       // this process now holds the lock
    kHeldElsewhere,  // another process (or another open of it) holds it
    kFailed,         // the lock file cannot be created or locked
  };

  // `name` is a plain file name. The folder is $XDG_RUNTIME_DIR when it names
  // a private folder (ours, closed to others), else a private per-user folder
  // under /tmp.
  static Outcome Acquire(const std::string& name, std::unique_ptr<InstanceLock>& lock);

  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  // Releases the lock. The file stays (removing it would race with a
  // process that has just opened it).
  ~InstanceLock();

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

// The folder lock files go to (created when it is the /tmp fallback); empty
// when no safe folder is available.
std::string InstanceLockFolder();

}  // namespace tavrin::platform
