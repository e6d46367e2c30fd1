// The certificate the platform serves and the pins derived from it.
#pragma once

#include <openssl/types.h>

#include <string>
#include <vector>

#include "common/result.h"

namespace tavrin::mivora_server {

struct TlsIdentity {
  std::string certFile;   // PEM: the leaf, optionally followed by its chain
  std::string keyFile;    // PEM private key of the leaf
  std::string chainFile;  // optional PEM file with more chain certificates
};

// Loads the identity into a server context (TLS 1.2 or later). Fails when a
// file cannot be read or the key does not fit the leaf.
Result<void> ConfigureServerContext(SSL_CTX& ctx, const TlsIdentity& identity);

struct ChainPins {
  std::vector<std::string> subjects;  // one line per certificate, leaf first
  std::vector<std::string> pins;      // Base64 SHA-256 of the DER SubjectPublicKeyInfo
};

// The chain a client sees: the served certificates, completed towards a root
// with issuers taken from `issuerFiles` (as the client's trust store would),
// and the pin of every certificate on it, leaf first, without repeats.
Result<ChainPins> ComputeChainPins(const TlsIdentity& identity,
                                   const std::vector<std::string>& issuerFiles);

// The pin list answer: one entry per platform domain, each listing every pin
// both bare and with the "sha256/" prefix.
std::string BuildPinListJson(const std::vector<std::string>& pins);

}  // namespace tavrin::mivora_server
