// The device identity sent to the platform, from the machine facts of
// platform/identity.h: computed once per process.
#pragma once

#include <string>

namespace tavrin::platform {

// Base64 of the processor identifier text (or of the machine's fallback id);
// empty when neither could be read.
std::string GetDeviceKey();
// Vendor and product name joined by a blank, or "Unknown".
std::string GetDeviceName();

// The rule behind the two, from raw texts (for tests).
struct DeviceIdentity {
  std::string key;
  std::string name;
};
DeviceIdentity ComputeDeviceIdentity(const std::string& processor_id,
                                     const std::string& fallback_id, const std::string& vendor,
                                     const std::string& product);

}  // namespace tavrin::platform
