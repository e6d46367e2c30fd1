// Raw machine facts behind the device identity.
#pragma once

#include <string>

#include "common/result.h"

namespace tavrin::platform {

// The processor signature as the platform reports it: CPUID leaf 1, EDX then
// EAX, as 16 upper-case hex digits. Empty when it cannot be read; kTimeout
// when the system did not answer in time (then no other id stands in for it).
Result<std::string> ReadProcessorId();

// A stable per-machine text used when the processor id is unavailable
// (the id the system keeps for the machine). Empty when unreadable.
std::string ReadMachineFallbackId();

// Vendor and product names of the machine; each empty when unreadable.
std::string ReadSystemVendor();
std::string ReadProductName();

}  // namespace tavrin::platform
