// Name of the per-session, per-mode single-instance guard.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

// "|player" when the raw command-line tail is non-empty (any argument at all,
// link or not), otherwise "|init".
std::string_view InstanceModeSuffix(std::string_view cmdLineTail);

// 64-bit multiplicative hash over the UTF-16 code units of `key` (UTF-8 in),
// each ASCII-lower-cased first, so letter case never changes the name.
std::uint64_t InstanceKeyHash(std::string_view key);

// "Local\MivoraPlayer.WebView2." + lower-case hex of the hash of
// displayName + mode suffix. The Windows mutex name.
std::string BuildInstanceMutexName(std::string_view displayName, std::string_view cmdLineTail);

// The same name without the "Local\" namespace prefix: the lock-file name on
// Linux, where the per-session scope comes from the folder the file lives in.
std::string BuildInstanceLockName(std::string_view displayName, std::string_view cmdLineTail);

}  // namespace tavrin
