// One public-key pin rule as plain data: the pin store checks chains against
// a table of them, and every web process gets the table at its start.
#pragma once

#include <string>
#include <vector>

namespace tavrin {

struct PinEntry {
  // Host the rule applies to, together with its subdomains; compared
  // ASCII-lower-cased.
  std::string scope;
  // Standard Base64 of SHA-256 over a certificate's DER SubjectPublicKeyInfo,
  // without any "sha256/" prefix.
  std::vector<std::string> pins;

  bool operator==(const PinEntry&) const = default;
};

}  // namespace tavrin
