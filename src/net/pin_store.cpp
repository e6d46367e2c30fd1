/*
 * Holds the process-wide pin table and the set of validated host:port origins, each behind its own
 * reader/writer lock. SetPins installs a table, clears the validated set and advances the
 * generation. A check that read Generation() before a SetPins therefore finds through
 * MarkValidated(key, generation) that its result is stale. FindPins picks a host's rule from the
 * table, and ParsePinList builds a table from the fetched list with the built-in entry first. Take
 * copies both halves under both locks.
 */
#include "net/pin_store.h"

#include <mutex>
#include <nlohmann/json.hpp>

#include "common/mivora_constants.h"
#include "common/text.h"

namespace tavrin {

PinStore& PinStore::Instance() {
  // Allocated and never deleted, so the store stays usable during static destruction; a
  // function-local static is initialised once even when first reached from several threads.
  static auto* store = new PinStore();
  return *store;
}

void PinStore::SetPins(std::vector<PinEntry> entries) {
  std::unique_lock table_lock(table_lock_);
  table_ = std::move(entries);
  // Taken while the table lock is still held, in the same order as Take, so Take never pairs the
  // new table with origins validated under the old one.
  std::unique_lock lock(validated_lock_);
  validated_hosts_.clear();
  ++generation_;
}

std::optional<PinEntry> PinStore::FindPins(std::string_view host) const {
  // Host and scope are both lowered on each call, so matching ignores ASCII case.
  const std::string h = AsciiLower(host);
  std::shared_lock lock(table_lock_);
  const PinEntry* best = nullptr;
  std::size_t best_length = 0;
  for (const PinEntry& entry : table_) {
    const std::string s = AsciiLower(entry.scope);
    if (h == s) return entry;
    // A suffix counts only at a label boundary: for host "a.example.com", scope "example.com"
    // matches because the character before it is '.', but "ample.com" does not. The strict '>'
    // keeps the earlier of two scopes with the same length.
    if (s.size() > best_length && h.size() > s.size() && h.ends_with(s) &&
        h[h.size() - s.size() - 1] == '.') {
      best = &entry;
      best_length = s.size();
    }
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

bool PinStore::IsValidated(std::string_view key) const {
  std::shared_lock lock(validated_lock_);
  return validated_hosts_.find(key) != validated_hosts_.end();
}

void PinStore::MarkValidated(std::string key) {
  std::unique_lock lock(validated_lock_);
  validated_hosts_.insert(std::move(key));
}

std::uint64_t PinStore::Generation() const {
  std::shared_lock lock(validated_lock_);
  return generation_;
}

// The comparison and the insert happen under one lock, so if SetPins ran after the caller read
// Generation(), the result is dropped here.
void PinStore::MarkValidated(std::string key, std::uint64_t generation) {
  std::unique_lock lock(validated_lock_);
  if (generation == generation_) validated_hosts_.insert(std::move(key));
}

// The same text PreflightHost builds by hand; the host is used as given, not lowered.
std::string PinStore::ValidationKey(std::string_view host, std::uint16_t port) {
  std::string key(host);
  key += ':';
  key += std::to_string(port);
  return key;
}

std::vector<PinEntry> DefaultPins() {
  PinEntry entry;
  entry.scope = constants::kDefaultPinScope.Reveal();
  for (const auto& pin : constants::kDefaultPins) entry.pins.push_back(pin.Reveal());
  return {std::move(entry)};
}

std::optional<std::vector<PinEntry>> ParsePinList(std::string_view body) {
  constexpr std::string_view kPrefix = "sha256/";
  const auto document = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded() || !document.is_array()) return std::nullopt;

  // Starting from DefaultPins puts the built-in entry first. FindPins keeps the first of equal
  // scopes, so a fetched entry with the built-in scope never takes its place.
  std::vector<PinEntry> merged = DefaultPins();
  for (const auto& element : document) {
    if (!element.is_object() || !element.contains("scope") || !element.contains("pins")) continue;
    const auto& scope = element["scope"];
    // A malformed scope means a malformed list: keep the table in force.
    if (!scope.is_string()) return std::nullopt;

    PinEntry entry;
    entry.scope = scope.get<std::string>();
    if (const auto& pins = element["pins"]; pins.is_array()) {
      for (const auto& item : pins) {
        if (!item.is_string()) continue;
        std::string_view pin = item.get_ref<const std::string&>();
        // A bare "sha256/" stays whole because nothing follows it; otherwise "sha256/X" and "X"
        // become the same pin.
        if (pin.size() > kPrefix.size() && pin.starts_with(kPrefix))
          pin.remove_prefix(kPrefix.size());
        entry.pins.emplace_back(pin);
      }
    }
    // A "pins" value that is not an array, or holds no strings, leaves the entry empty, and it is
    // dropped here.
    if (!entry.pins.empty()) merged.push_back(std::move(entry));
  }
  return merged;
}

std::vector<PinEntry> PinStore::Entries() const {
  std::shared_lock lock(table_lock_);
  return table_;
}

PinStore::Snapshot PinStore::Take() const {
  std::shared_lock table_lock(table_lock_);
  // Table lock first, as in SetPins; the opposite order could deadlock against it.
  std::shared_lock lock(validated_lock_);
  return {table_, {validated_hosts_.begin(), validated_hosts_.end()}};
}

}  // namespace tavrin
