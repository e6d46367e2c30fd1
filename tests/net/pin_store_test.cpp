#include "net/pin_store.h"

#include <gtest/gtest.h>

#include <thread>

namespace tavrin {
namespace {

const std::string kPinA(43, 'A');
const std::string kPinB(43, 'B');

PinEntry Entry(std::string scope, std::string pin) {
  return {std::move(scope), {std::move(pin)}};
}

TEST(PinStore, FindPinsMatchesScopeAndSubdomains) {
  PinStore store;
  store.SetPins({
      Entry("Learn.Example", "exact-first"),
      Entry("a.learn.example", "sub"),
      Entry("learn.example", "exact-second"),  // never used: the first exact match wins
      Entry("x.example", "x"),
      Entry("other.example", "other-1"),
      Entry("other.example", "other-2"),
  });
  struct Case {
    const char* host;
    const char* pin;  // nullptr: no rule
  };
  const Case cases[] = {
      {"learn.example", "exact-first"},
      {"LEARN.EXAMPLE", "exact-first"},      // any letter case
      {"cdn.learn.example", "exact-first"},  // parent domain
      {"b.a.learn.example", "sub"},          // longest parent wins
      {"a.learn.example", "sub"},
      {"xlearn.example", nullptr},  // same letters, no dot before them
      {"learn.example.evil", nullptr},
      {"www.other.example", "other-1"},  // equal lengths: earlier entry
      {"example", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto found = store.FindPins(c.host);
    if (c.pin == nullptr) {
      EXPECT_FALSE(found.has_value()) << c.host;
    } else {
      ASSERT_TRUE(found.has_value()) << c.host;
      EXPECT_EQ(found->pins, std::vector<std::string>{c.pin}) << c.host;
    }
  }
}

TEST(PinStore, SetPinsForgetsValidatedOrigins) {
  PinStore store;
  const std::string key = PinStore::ValidationKey("cdn.example", 443);
  EXPECT_EQ(key, "cdn.example:443");
  EXPECT_FALSE(store.IsValidated(key));
  store.MarkValidated(key);
  EXPECT_TRUE(store.IsValidated(key));
  EXPECT_FALSE(store.IsValidated("cdn.example:8443"));
  store.SetPins(DefaultPins());
  EXPECT_FALSE(store.IsValidated(key));

  // A check that began under the table before does not count under this one.
  const std::uint64_t before = store.Generation();
  store.MarkValidated("learn.mivora.example:443", before);
  store.SetPins({Entry("learn.example", "other")});
  store.MarkValidated("late.example:443", before);
  const PinStore::Snapshot snapshot = store.Take();
  EXPECT_TRUE(snapshot.validated.empty());
  ASSERT_EQ(snapshot.table.size(), 1u);
  EXPECT_EQ(snapshot.table[0].scope, "learn.example");
  store.MarkValidated("learn.mivora.example:443", store.Generation());
  EXPECT_EQ(store.Take().validated, std::vector<std::string>{"learn.mivora.example:443"});
}

TEST(PinStore, DefaultPinsHaveOneCompleteEntry) {
  const auto pins = DefaultPins();
  ASSERT_EQ(pins.size(), 1u);
  EXPECT_EQ(pins[0].scope.size(), 20u);
  ASSERT_EQ(pins[0].pins.size(), 4u);
  for (const auto& pin : pins[0].pins) {
    EXPECT_EQ(pin.size(), 44u);
    EXPECT_TRUE(pin.ends_with("="));
  }
}

TEST(PinStore, ConcurrentReadersAndWriters) {
  // Meant for the sanitizer build: lookups, marks and replacements interleave.
  PinStore store;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&store, t] {
      for (int i = 0; i < 500; ++i) {
        if (t == 0) store.SetPins({Entry("learn.example", std::to_string(i))});
        store.FindPins("a.learn.example");
        store.MarkValidated("g:443", store.Generation());
        store.Take();
        store.MarkValidated(PinStore::ValidationKey("h", static_cast<std::uint16_t>(i)));
        store.IsValidated("h:1");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(store.FindPins("learn.example").has_value());
}

TEST(PinList, MergesAfterTheBuiltInEntry) {
  const std::string body = R"([
    {"scope": "cdn.example", "pins": ["sha256/)" +
                           kPinA + R"(=", ")" + kPinB + R"(="]},
    {"scope": "short.example", "pins": ["sha256/", "sha256", "", 7, null, "sha256/x"]},
    {"scope": "none.example", "pins": []},
    {"scope": "numbers.example", "pins": [1, 2]},
    {"scope": "notarray.example", "pins": "sha256/abc"},
    {"scope": "nopins.example"},
    {"pins": ["x"]},
    "just text", 5, null, ["nested"],
    {"scope": "last.example", "pins": ["p"], "extra": true}
  ])";
  const auto merged = ParsePinList(body);
  ASSERT_TRUE(merged.has_value());
  std::vector<PinEntry> expected = DefaultPins();
  expected.push_back({"cdn.example", {kPinA + "=", kPinB + "="}});
  // Texts of 7 bytes or less stay as they are; only a longer "sha256/..." loses the prefix.
  expected.push_back({"short.example", {"sha256/", "sha256", "", "x"}});
  expected.push_back({"last.example", {"p"}});
  EXPECT_EQ(*merged, expected);
}

TEST(PinList, FetchedEntryCannotOverrideTheBuiltInScope) {
  const std::string scope = DefaultPins()[0].scope;
  const auto merged =
      ParsePinList(R"([{"scope": ")" + scope + R"(", "pins": ["sha256/)" + kPinA + R"(="]}])");
  ASSERT_TRUE(merged.has_value());
  ASSERT_EQ(merged->size(), 2u);
  PinStore store;
  store.SetPins(*merged);
  EXPECT_EQ(store.FindPins(scope)->pins, DefaultPins()[0].pins);
}

TEST(PinList, RefusedAnswers) {
  const char* const bodies[] = {
      "",
      "not json",
      R"({"scope": "a.example", "pins": ["p"]})",                                 // not an array
      R"([{"scope": "a.example", "pins": ["p"]}, {"scope": 5, "pins": ["p"]}])",  // scope type
      R"([{"scope": null, "pins": []}])",
      "[1,",
  };
  for (const char* body : bodies) EXPECT_FALSE(ParsePinList(body).has_value()) << body;
  // An empty list still installs the built-in entry.
  EXPECT_EQ(ParsePinList("[]"), DefaultPins());
}

}  // namespace
}  // namespace tavrin
