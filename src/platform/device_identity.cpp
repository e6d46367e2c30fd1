#include "platform/device_identity.h"

#include "common/codecs.h"
#include "platform/identity.h"

namespace tavrin::platform {

DeviceIdentity ComputeDeviceIdentity(const std::string& processor_id,
                                     const std::string& fallback_id, const std::string& vendor,
                                     const std::string& product) {
  DeviceIdentity identity;
  const std::string& id = processor_id.empty() ? fallback_id : processor_id;
  if (!id.empty()) identity.key = Base64Encode(id);
  identity.name = "Unknown";
  if (!vendor.empty()) identity.name = vendor;
  if (!product.empty()) {
    if (identity.name == "Unknown") {
      identity.name = product;
    } else {
      identity.name += " " + product;
    }
  }
  return identity;
}

namespace {
const DeviceIdentity& CachedIdentity() {
  static const DeviceIdentity identity = [] {
    // A system too slow to name the processor gets no key at all: the
    // machine's own id stands in only for a processor without one.
    const Result<std::string> processor = ReadProcessorId();
    const std::string id = processor.value_or("");
    const std::string fallback = processor && id.empty() ? ReadMachineFallbackId() : "";
    return ComputeDeviceIdentity(id, fallback, ReadSystemVendor(), ReadProductName());
  }();
  return identity;
}
}  // namespace

std::string GetDeviceKey() {
  return CachedIdentity().key;
}
std::string GetDeviceName() {
  return CachedIdentity().name;
}

}  // namespace tavrin::platform
