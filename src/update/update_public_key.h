// The key that new versions of the player must be signed with.
#pragma once

#include <string>

namespace tavrin {

// The 32-byte Ed25519 public key built into this player; empty if the built-in
// key cannot be read, so that nothing verifies.
std::string UpdatePublicKey();

}  // namespace tavrin
