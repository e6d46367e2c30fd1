/*
 * Writes a timestamped phase mark to standard error when benchmark tracing is on.
 */
#include "app/bench_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tavrin {

void BenchMark(const char* phase) {
  // Read once on the first call, so later changes to the environment have no effect.
  static const bool enabled = std::getenv("TAVRIN_BENCH_TRACE") != nullptr;
  if (!enabled) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::fprintf(
      stderr, "bench-mark %s %lld\n", phase,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  std::fflush(stderr);
}

}  // namespace tavrin
