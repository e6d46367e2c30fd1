// The processor id as the system-management service reports it, asked on a
// thread of its own so that a service that hangs cannot hold up start-up.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace tavrin::platform {

struct ProcessorQueryResult {
  std::wstring id;  // empty when the service could not be asked or had none
  bool timedOut = false;
};

// Runs `query` on a worker thread and waits at most `limit` for its answer.
// A worker still busy then is left to finish on its own; its answer is
// dropped.
ProcessorQueryResult RunQueryWithTimeout(std::function<std::wstring()> query,
                                         std::chrono::milliseconds limit);

// The processor id of the first processor, asked over COM on the calling
// thread (which it enters into the multi-threaded apartment for the call).
std::wstring QueryProcessorId();

ProcessorQueryResult QueryProcessorIdWithTimeout(std::chrono::milliseconds limit);

}  // namespace tavrin::platform
