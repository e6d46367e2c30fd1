// Public-key pin rules for the platform's HTTPS hosts, and the set of
// host:port origins that have already passed (or needed no) validation.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/pin_entry.h"

namespace tavrin {

// The table and the validated set have a reader/writer lock each, and no
// operation holds both: the network check (which looks rules up and then
// marks the origin) runs on resource-request threads alongside request-layer
// validations.
class PinStore {
 public:
  // The process-wide store, created on first use and never destroyed.
  static PinStore& Instance();

  PinStore() = default;
  PinStore(const PinStore&) = delete;
  PinStore& operator=(const PinStore&) = delete;

  // Replaces the whole table, then forgets every validated origin, so each is
  // checked again against the new rules.
  void SetPins(std::vector<PinEntry> entries);

  // The rule for a host: the first entry whose scope equals the host wins;
  // otherwise the entry with the longest scope S such that the host ends in
  // "." + S (earlier entry among equals); otherwise nothing.
  std::optional<PinEntry> FindPins(std::string_view host) const;

  // A copy of the whole table (handed to the web processes at their start).
  std::vector<PinEntry> Entries() const;

  // Keys are ValidationKey(host, port).
  bool IsValidated(std::string_view key) const;
  void MarkValidated(std::string key);

  // host + ":" + port in decimal.
  static std::string ValidationKey(std::string_view host, std::uint16_t port);

 private:
  mutable std::shared_mutex table_lock_;
  std::vector<PinEntry> table_;

  mutable std::shared_mutex validated_lock_;
  std::set<std::string, std::less<>> validated_hosts_;
};

// The built-in table: one entry, built fresh on every call.
std::vector<PinEntry> DefaultPins();

// Turns the platform's pin-list answer into the table to install: the built-in
// entry first, then every well-formed fetched entry in order. Elements that
// are not objects with both "scope" and "pins" are skipped; "pins" items that
// are not strings are skipped; a "sha256/" prefix is dropped when something
// follows it; entries left without pins are dropped. Nothing (install
// nothing, keep the current table) when the body is not a JSON array or any
// considered element has a "scope" that is not a string.
std::optional<std::vector<PinEntry>> ParsePinList(std::string_view body);

}  // namespace tavrin
