// Unpacking a downloaded archive (gzip-compressed tar) that must be treated
// as hostile until its contents are verified.
#pragma once

#include <cstdint>
#include <string>

#include "common/result.h"

namespace tavrin::platform {

struct UnpackLimits {
  std::uint64_t maxTotalBytes = 1ull << 30;
  std::uint64_t maxEntries = 100000;
};

// Unpacks `archive` into the existing, empty folder `destination`. Only
// folders and regular files are accepted; every name must be relative and,
// after a leading "./", free of "." and ".." parts. Files are created new, never through an
// existing name or link, with the archive's permission bits (set-id and
// sticky bits dropped); folders are 0755. The first entry that breaks a rule
// (or a limit) fails the whole unpacking, leaving what was written so far.
Result<void> UnpackTarGz(const std::string& archive, const std::string& destination,
                         const UnpackLimits& limits = {});

}  // namespace tavrin::platform
