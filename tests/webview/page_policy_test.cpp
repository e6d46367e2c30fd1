// The web process's side of the request policy without a browser: which
// requests load the main frame's document, the addresses refused requests go
// to, and the start data. The policy itself is tested in tests/player.
#include "player/web_extension/page_policy.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/linux/web_extension_protocol.h"

namespace tavrin::platform::web_extension {
namespace {

constexpr char kBase[] = "https://learn.mivora.example";

struct TrackerStep {
  const char* announced;  // MainFrameStarted before the request, or nullptr
  const char* uri;
  const char* redirectedFrom;  // or nullptr
  bool mainDocument;
};

TEST(MainFrameTrackerTest, TellsTheMainDocumentFromEveryOtherRequest) {
  const std::vector<TrackerStep> steps = {
      {nullptr, "https://a.example/x.css", nullptr, false},                 // nothing announced yet
      {"https://a.example/", "https://a.example/img.png", nullptr, false},  // other address
      {nullptr, "https://a.example/", nullptr, true},                       // the announced one
      {nullptr, "https://a.example/", nullptr, false},                      // only once
      {"https://a.example/", "https://a.example/", nullptr, false},     // re-announced after load
      {nullptr, "https://b.example/next", "https://a.example/", true},  // its redirect
      {nullptr, "https://c.example/", "https://elsewhere.example/", false},
      {"https://b.example/next", "https://b.example/next", nullptr, false},
      {"https://d.example/", "https://d.example/", nullptr, true},
  };
  MainFrameTracker tracker;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const TrackerStep& step = steps[i];
    if (step.announced != nullptr) tracker.MainFrameStarted(step.announced);
    std::optional<std::string_view> from;
    if (step.redirectedFrom != nullptr) from = step.redirectedFrom;
    EXPECT_EQ(tracker.IsMainDocument(step.uri, from), step.mainDocument) << "step " << i;
  }
}

// Each refusal reason has its own address, read back as that reason; no
// other address reads as a refusal.
TEST(RefusedAddressTest, EveryReasonRoundTrips) {
  using enum platform::RefusalReason;
  std::set<std::string> addresses;
  for (const platform::RefusalReason reason :
       {kHttpsRequired, kBlocked, kNavigation, kUnreachable, kLocal}) {
    const std::string address = RefusedAddress(reason);
    EXPECT_TRUE(address.starts_with(std::string(kRefusedScheme) + ":")) << address;
    EXPECT_EQ(RefusalOfAddress(address), reason) << address;
    addresses.insert(address);
  }
  EXPECT_EQ(addresses.size(), 5u);
  for (const char* other : {"tavrin-refused:", "tavrin-refused:other", "https://a.example/", ""}) {
    EXPECT_FALSE(RefusalOfAddress(other).has_value()) << other;
  }
}

StartData Start(platform::WindowKind window) {
  StartData start;
  start.window = window;
  start.apiBaseUrl = kBase;
  start.deviceKey = "a2V5";
  start.deviceName = "Test Device";
  start.contentUrl = "https://learn.mivora.example/content/lesson/index.html";
  start.contentType = "pdf";
  return start;
}

TEST(StartDataTest, RoundTripsAndRefusesOtherShapes) {
  StartData start = Start(platform::WindowKind::kInit);
  start.pins = {{"learn.mivora.example", {"pin-a", "pin-b"}}, {"mivora-learn.example", {}}};
  start.validated = {"learn.mivora.example:443", "cdn.mivora.example:8443"};
  GVariant* packed = g_variant_ref_sink(PackStartData(start));
  const std::optional<StartData> unpacked = UnpackStartData(packed);
  ASSERT_TRUE(unpacked.has_value());
  EXPECT_EQ(*unpacked, start);
  g_variant_unref(packed);

  GVariant* other = g_variant_ref_sink(g_variant_new("(us)", 0u, "x"));
  EXPECT_FALSE(UnpackStartData(other).has_value());
  g_variant_unref(other);
  EXPECT_FALSE(UnpackStartData(nullptr).has_value());

  GVariantBuilder no_pins;
  g_variant_builder_init(&no_pins, G_VARIANT_TYPE("a(sas)"));
  GVariantBuilder none_validated;
  g_variant_builder_init(&none_validated, G_VARIANT_TYPE("as"));
  GVariant* unknown_window = g_variant_ref_sink(
      g_variant_new(kStartDataType, 7u, "", "", "", "", "", &no_pins, &none_validated));
  EXPECT_FALSE(UnpackStartData(unknown_window).has_value());
  g_variant_unref(unknown_window);

  // The mark of a process started ahead is no start data, and no start data
  // or other string reads as the mark.
  GVariant* follows = g_variant_ref_sink(PackStartDataFollows());
  EXPECT_TRUE(StartDataFollows(follows));
  EXPECT_FALSE(UnpackStartData(follows).has_value());
  g_variant_unref(follows);
  packed = g_variant_ref_sink(PackStartData(start));
  GVariant* text = g_variant_ref_sink(g_variant_new_string("x"));
  for (GVariant* value : {packed, text, static_cast<GVariant*>(nullptr)}) {
    EXPECT_FALSE(StartDataFollows(value));
  }
  g_variant_unref(text);
  g_variant_unref(packed);
}

}  // namespace
}  // namespace tavrin::platform::web_extension
