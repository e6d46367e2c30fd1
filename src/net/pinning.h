// Certificate pinning: comparing a verified chain with the pin table, the
// cached pre-flight of page hosts and loading the platform's pin list. Each
// returns what it found; reporting an interception is the caller's part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace tavrin {

// True when the host has no pin rule, or when one of the chain's public-key
// hashes is among the rule's pins.
bool ChainMatchesPins(const std::string& host, const std::vector<std::string>& chainPins);

// What the pre-flight of a page host found. Only kPassed lets a request go
// out; only kChainRefused is evidence of interception.
enum class PinVerdict {
  kPassed,        // no pin rule, or a verified chain with a pinned key
  kUnreachable,   // no verified chain: no answer, a refused or failed
                  // connection, or a certificate the system does not trust
  kChainRefused,  // the server presented a verified chain outside the pins
};

// Cached check of a page host: one HEAD "/" per new host and port. Only a
// passed check is cached, so an unreachable host is tried again next time.
PinVerdict PreflightHost(const std::string& host, std::uint16_t port);

// Fetches the platform's pin list and installs it after the built-in rule.
// On failure the table stays as it was; kPinMismatch (see ErrorOf)
// when the platform's connection is intercepted.
Result<void> LoadDynamicPins();

}  // namespace tavrin
