#include "update/update_public_key.h"

#include "platform/signatures.h"

// The PEM file chosen when the build was configured (src/update/CMakeLists.txt).
extern const char kUpdatePublicKeyPem[];

namespace tavrin {

std::string UpdatePublicKey() {
  auto key = platform::Ed25519PublicKeyFromPem(kUpdatePublicKeyPem);
  return key ? *key : std::string();
}

}  // namespace tavrin
