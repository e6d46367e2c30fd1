// Phase marks for the launch benchmark (tools/bench). Silent unless the
// environment variable TAVRIN_BENCH_TRACE is set; then each mark is one line
// "bench-mark <phase> <wall-clock nanoseconds>" on standard error.
#pragma once

namespace tavrin {

void BenchMark(const char* phase);

}  // namespace tavrin
