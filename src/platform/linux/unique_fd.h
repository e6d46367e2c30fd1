/*
 * Traits that let UniqueHandle hold a file descriptor: any non-negative value is held, and closing
 * reports success only when close returns 0.
 */
#pragma once

#include <unistd.h>

#include "platform/unique_handle.h"

namespace tavrin::platform {

// A file descriptor; -1 holds nothing.
struct FdTraits {
  using Value = int;
  static constexpr int Invalid() noexcept { return -1; }
  static bool IsValid(int fd) noexcept { return fd >= 0; }
  static bool Close(int fd) noexcept { return close(fd) == 0; }
};

using UniqueFd = UniqueHandle<FdTraits>;

}  // namespace tavrin::platform
