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

// The table and the validated set have a reader/writer lock each; only
// SetPins and Snapshot hold both (table first), so a snapshot never pairs a
// table with origins validated under another. The network check (which
// looks rules up and then marks the origin) runs on resource-request threads
// alongside request-layer validations.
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

  // A copy of the whole table.
  std::vector<PinEntry> Entries() const;

  // The table with the origins validated under it (handed to the web
  // processes, which then need not check those origins again).
  struct Snapshot {
    std::vector<PinEntry> table;
    std::vector<std::string> validated;
  };
  Snapshot Take() const;

  // Keys are ValidationKey(host, port).
  bool IsValidated(std::string_view key) const;
  void MarkValidated(std::string key);
  // Counts the tables installed; a check started under one table marks its
  // origin only while that table is still in force.
  std::uint64_t Generation() const;
  void MarkValidated(std::string key, std::uint64_t generation);

  // host + ":" + port in decimal.
  static std::string ValidationKey(std::string_view host, std::uint16_t port);

 private:
  mutable std::shared_mutex table_lock_;
  std::vector<PinEntry> table_;

  mutable std::shared_mutex validated_lock_;
  std::set<std::string, std::less<>> validated_hosts_;
  std::uint64_t generation_ = 0;  // guarded by validated_lock_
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
