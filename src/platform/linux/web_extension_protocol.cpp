/*
 * Pairs refusal reasons with fixed addresses through one table, read in both directions. It also
 * packs and unpacks StartData as one GVariant of kStartDataType, with the window kind sent as the
 * integer 0 or 1. A separate plain-string value stands in for start data that will follow in a
 * later message.
 */
#include "platform/linux/web_extension_protocol.h"

namespace tavrin::platform::web_extension {

namespace {

constexpr guint32 kPlayerWindow = 0;
constexpr guint32 kInitWindow = 1;
constexpr char kStartDataFollowsMark[] = "start-data-follows";

// Each reason and its address are paired only here, so both lookups agree.
constexpr struct {
  RefusalReason reason;
  const char* address;
} kRefusedAddresses[] = {
    {RefusalReason::kHttpsRequired, kRefusedHttpsRequired},
    {RefusalReason::kBlocked, kRefusedBlocked},
    {RefusalReason::kNavigation, kRefusedNavigation},
    {RefusalReason::kUnreachable, kRefusedUnreachable},
    {RefusalReason::kLocal, kRefusedLocal},
};

}  // namespace

const char* RefusedAddress(RefusalReason reason) {
  for (const auto& entry : kRefusedAddresses) {
    if (entry.reason == reason) return entry.address;
  }
  // A reason missing from the table maps to the blocked address.
  return kRefusedBlocked;
}

std::optional<RefusalReason> RefusalOfAddress(std::string_view uri) {
  for (const auto& entry : kRefusedAddresses) {
    // Only an exact match counts: "tavrin-refused:blocked?x" gives nothing.
    if (uri == entry.address) return entry.reason;
  }
  return std::nullopt;
}

// Pins pack as an array of (scope, array of hashes). Each stack builder is passed by address into
// the enclosing add or g_variant_new, which ends it.
GVariant* PackStartData(const StartData& data) {
  GVariantBuilder pins;
  g_variant_builder_init(&pins, G_VARIANT_TYPE("a(sas)"));
  for (const PinEntry& entry : data.pins) {
    GVariantBuilder hashes;
    g_variant_builder_init(&hashes, G_VARIANT_TYPE("as"));
    for (const std::string& pin : entry.pins) g_variant_builder_add(&hashes, "s", pin.c_str());
    g_variant_builder_add(&pins, "(sas)", entry.scope.c_str(), &hashes);
  }
  GVariantBuilder validated;
  g_variant_builder_init(&validated, G_VARIANT_TYPE("as"));
  for (const std::string& origin : data.validated) {
    g_variant_builder_add(&validated, "s", origin.c_str());
  }
  // Every kind other than kInit is sent as kPlayerWindow.
  return g_variant_new(kStartDataType,
                       data.window == WindowKind::kInit ? kInitWindow : kPlayerWindow,
                       data.apiBaseUrl.c_str(), data.deviceKey.c_str(), data.deviceName.c_str(),
                       data.contentUrl.c_str(), data.contentType.c_str(), &pins, &validated);
}

std::optional<StartData> UnpackStartData(GVariant* value) {
  // The type check comes first, so the format given to g_variant_get always matches the value.
  if (value == nullptr || !g_variant_is_of_type(value, G_VARIANT_TYPE(kStartDataType))) {
    return std::nullopt;
  }
  guint32 window = 0;
  g_autofree gchar* base = nullptr;
  g_autofree gchar* key = nullptr;
  g_autofree gchar* name = nullptr;
  g_autofree gchar* content_url = nullptr;
  g_autofree gchar* content_type = nullptr;
  GVariantIter* pins = nullptr;
  GVariantIter* validated = nullptr;
  // Strings come out as new copies freed by g_autofree; the two iterators must be freed by hand
  // below.
  g_variant_get(value, kStartDataType, &window, &base, &key, &name, &content_url, &content_type,
                &pins, &validated);
  StartData data;
  data.apiBaseUrl = base;
  data.deviceKey = key;
  data.deviceName = name;
  data.contentUrl = content_url;
  data.contentType = content_type;

  gchar* scope = nullptr;
  GVariantIter* hashes = nullptr;
  // Each scope and hash is copied into a std::string, then its GLib copy is freed.
  while (g_variant_iter_next(pins, "(sas)", &scope, &hashes)) {
    PinEntry entry;
    entry.scope = scope;
    g_free(scope);
    gchar* hash = nullptr;
    while (g_variant_iter_next(hashes, "s", &hash)) {
      entry.pins.emplace_back(hash);
      g_free(hash);
    }
    g_variant_iter_free(hashes);
    data.pins.push_back(std::move(entry));
  }
  g_variant_iter_free(pins);
  gchar* origin = nullptr;
  while (g_variant_iter_next(validated, "s", &origin)) {
    data.validated.emplace_back(origin);
    g_free(origin);
  }
  g_variant_iter_free(validated);

  // The window kind is checked only after both iterators are freed, so an unknown kind such as 2
  // still leaks nothing before returning nothing.
  if (window == kPlayerWindow) {
    data.window = WindowKind::kPlayer;
  } else if (window == kInitWindow) {
    data.window = WindowKind::kInit;
  } else {
    return std::nullopt;
  }
  return data;
}

GVariant* PackStartDataFollows() {
  return g_variant_new_string(kStartDataFollowsMark);
}

// The start data's tuple type fails the string test, so only the mark itself returns true.
bool StartDataFollows(GVariant* value) {
  return value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) &&
         g_strcmp0(g_variant_get_string(value, nullptr), kStartDataFollowsMark) == 0;
}

}  // namespace tavrin::platform::web_extension
