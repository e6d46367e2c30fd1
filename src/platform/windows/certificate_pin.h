// The pin of a certificate's public key, for the floor's own callers (the
// transport pins the chains it is shown): standard Base64 of SHA-256 over the
// DER SubjectPublicKeyInfo. Empty when the key cannot be encoded.
#pragma once

#include <windows.h>
// After windows.h:
#include <wincrypt.h>

#include <string>

namespace tavrin::platform {

std::string PinOfCertificate(const CERT_CONTEXT& certificate);

}  // namespace tavrin::platform
