/*
 * Gathers machine-identifying strings on Linux: a processor id from CPUID on x86, the machine-id
 * file, and the DMI vendor and product names. Each file value is the trimmed first line of its
 * file, and it is empty when the file cannot be read.
 */
#include <fstream>
#include <iterator>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstdio>

#include "platform/identity.h"

namespace tavrin::platform {

namespace {

// First line of a small text file, trailing blanks and line breaks removed.
std::string ReadFirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  // getline already drops the newline. The loop then strips trailing spaces, tabs and a carriage
  // return left by CRLF files.
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) {
    line.pop_back();
  }
  return line;
}

}  // namespace

Result<std::string> ReadProcessorId() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Leaf 1 returns the processor signature in EAX and feature flags in EDX. Two 8-digit hex words
  // plus the terminator fill text[17] exactly, with EDX printed first.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return std::string();
  char text[17];
  std::snprintf(text, sizeof text, "%08X%08X", edx, eax);
  return std::string(text);
#else
  return std::string();
#endif
}

std::string ReadMachineFallbackId() {
  return ReadFirstLine("/etc/machine-id");
}
std::string ReadSystemVendor() {
  return ReadFirstLine("/sys/class/dmi/id/sys_vendor");
}
std::string ReadProductName() {
  return ReadFirstLine("/sys/class/dmi/id/product_name");
}

}  // namespace tavrin::platform
