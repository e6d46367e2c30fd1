// What the web host and its web-process extension say to each other: the
// typed start-up data of every web process, the user-message names and the
// addresses refused requests are answered from. Both sides pack and unpack
// with the same functions, so the GVariant type string lives only here.
#pragma once

#include <glib.h>

#include <optional>
#include <string>
#include <vector>

#include "net/pin_store.h"
#include "player/navigation_policy.h"

namespace tavrin::web_extension {

// Host to web processes: the API base URL changed. Parameter "s".
inline constexpr char kSetApiBaseMessage[] = "Policy.SetApiBase";
// Web process to host, once at start: its process id and whether it accepted
// its start data (without them it refuses every request). Parameter "(ub)".
inline constexpr char kReadyMessage[] = "Policy.Ready";
// Web process to host: the init window's main frame opened a new platform
// origin, which is now the API base URL. Parameter "s".
inline constexpr char kOriginLearnedMessage[] = "Policy.OriginLearned";
// Web process to host: a page host failed its pin check. Parameter "s" (host).
inline constexpr char kPinFailureMessage[] = "Pin.Failure";
// Web process to host: a host of the platform's primary domain presented a
// chain outside its pins. Parameter "s" (host).
inline constexpr char kPinMismatchMessage[] = "Pin.Mismatch";

// A refused request is re-addressed to this scheme, which the host answers
// without any network: "https-required" and "blocked" with 403 and that
// reason, "navigation" (a main-frame navigation the window's rules refuse)
// with an answer the host never lets replace the page.
inline constexpr char kRefusedScheme[] = "tavrin-refused";
inline constexpr char kRefusedHttpsRequired[] = "tavrin-refused:https-required";
inline constexpr char kRefusedBlocked[] = "tavrin-refused:blocked";
inline constexpr char kRefusedNavigation[] = "tavrin-refused:navigation";

// Everything a web process needs to police its requests on its own.
struct StartData {
  WindowKind window = WindowKind::kPlayer;
  std::string apiBaseUrl;
  std::string deviceKey;
  std::string deviceName;
  // The player's content, for its main-frame navigation rule.
  std::string contentUrl;
  std::string contentType;
  // The pin table that page hosts are checked against.
  std::vector<PinEntry> pins;

  bool operator==(const StartData&) const = default;
};

inline constexpr char kStartDataType[] = "(usssssa(sas))";

// A new floating GVariant of type kStartDataType.
GVariant* PackStartData(const StartData& data);
// Nothing when the value is null, of another type or names an unknown window.
std::optional<StartData> UnpackStartData(GVariant* value);

}  // namespace tavrin::web_extension
