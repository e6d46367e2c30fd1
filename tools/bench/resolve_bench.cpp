// Wall time of the network part of start-up against the local Mivora server:
// pin-list load, early version check, link resolution (content request),
// second version check. Run inside the sandbox with a minted link:
//   run-in-sandbox.sh tavrin-resolve-bench "$(mivora-server mint ...)"
// Prints the median of several rounds per phase: with one TLS connection for
// all calls of a round (each round opens its own, as a start-up does), and
// with a fresh connection for every request.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/app_context.h"
#include "link/parse_scheme_args.h"
#include "net/api_client.h"
#include "net/pin_store.h"
#include "net/pinning.h"
#include "net/version_check.h"
#include "net/version_info.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Round {
  double pins, early_version, resolve, second_version;
  double total() const { return pins + early_version + resolve + second_version; }
};

bool RunRound(const std::string& link, Round& round) {
  using namespace tavrin;
  PinStore::Instance().SetPins(DefaultPins());
  ApiClient::CloseIdleConnections();
  auto start = Clock::now();
  const Result<void> pins = LoadDynamicPins();
  round.pins = Ms(Clock::now() - start);
  const double current = CurrentVersionNumber(AppContext::Instance().version);
  start = Clock::now();
  static_cast<void>(CheckAppVersion(current, ""));
  round.early_version = Ms(Clock::now() - start);
  start = Clock::now();
  const LinkResult<void> parsed = ParseSchemeArgs(link, AppContext::Instance());
  round.resolve = Ms(Clock::now() - start);
  start = Clock::now();
  static_cast<void>(CheckAppVersion(current, AppContext::Instance().ApiBaseUrl()));
  round.second_version = Ms(Clock::now() - start);
  if (!pins || !parsed) {
    std::fprintf(stderr, "round failed: pins=%s reason=%s\n",
                 pins ? "ok" : pins.error().message.c_str(),
                 parsed ? "" : LinkFailureReason(parsed.error()).c_str());
  }
  return pins && parsed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corvela link> [rounds]\n", argv[0]);
    return 2;
  }
  const std::string link = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  std::printf("%-22s %10s %10s %10s %10s %10s\n", "connection", "pins", "version", "resolve",
              "version2", "total");
  for (const bool reuse : {true, false}) {
    tavrin::ApiClient::SetConnectionReuse(reuse);
    std::vector<double> pins, early, resolve, second, total;
    Round warm{};
    RunRound(link, warm);  // first contact: name lookups and CA bundle load
    for (int i = 0; i < rounds; ++i) {
      Round round{};
      if (!RunRound(link, round)) return 1;
      pins.push_back(round.pins);
      early.push_back(round.early_version);
      resolve.push_back(round.resolve);
      second.push_back(round.second_version);
      total.push_back(round.total());
    }
    std::printf("%-22s %8.1fms %8.1fms %8.1fms %8.1fms %8.1fms\n",
                reuse ? "one for all calls" : "fresh per request", Median(pins), Median(early),
                Median(resolve), Median(second), Median(total));
  }
  return 0;
}
