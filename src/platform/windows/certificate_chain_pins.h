// Public-key pins of certificate chains as the system builds and trusts
// them: what the transport hands to a request's chain check.
#pragma once

#include <windows.h>
// After windows.h:
#include <wincrypt.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrin::platform {

// The pins of the chain from `leaf` to a trusted root, leaf first, built from
// the system's stores and the certificates that came with the leaf. Nothing
// when no chain can be built or the one built is not trusted.
std::optional<std::vector<std::string>> PinsOfTrustedChain(const CERT_CONTEXT& leaf);

}  // namespace tavrin::platform
