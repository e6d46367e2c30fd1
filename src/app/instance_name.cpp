/*
 * Builds the single-instance guard name. It appends the mode suffix to the display name, hashes
 * the result and writes the hash in lower-case hex.
 */
#include "app/instance_name.h"

#include <charconv>

#include "common/text.h"

namespace tavrin {

namespace {

constexpr std::uint64_t kHashStart = 0x14650fb0739d0383ull;
constexpr std::uint64_t kHashPrime = 0x100000001b3ull;

std::string HexNoLeadingZeros(std::uint64_t value) {
  // Sixteen hex digits hold any 64-bit value. to_chars writes no leading zeros, so 255 becomes ff.
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string_view InstanceModeSuffix(std::string_view cmdLineTail) {
  return cmdLineTail.empty() ? "|init" : "|player";
}

std::uint64_t InstanceKeyHash(std::string_view key) {
  std::uint64_t hash = kHashStart;
  for (char16_t unit : Utf8ToUtf16(key)) {
    // Only ASCII A to Z are lowered, so MyApp|init and MYAPP|INIT give the same hash; other
    // letters keep their case.
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
    hash = (hash ^ static_cast<std::uint64_t>(unit)) * kHashPrime;
  }
  return hash;
}

std::string BuildInstanceLockName(std::string_view displayName, std::string_view cmdLineTail) {
  std::string key(displayName);
  key += InstanceModeSuffix(cmdLineTail);
  return "MivoraPlayer.WebView2." + HexNoLeadingZeros(InstanceKeyHash(key));
}

std::string BuildInstanceMutexName(std::string_view displayName, std::string_view cmdLineTail) {
  return "Local\\" + BuildInstanceLockName(displayName, cmdLineTail);
}

}  // namespace tavrin
