// What the web host and its web-process extension say to each other: the
// typed start-up data of every web process, the user-message names and the
// addresses refused requests are answered from. Both sides pack and unpack
// with the same functions, so the GVariant type string lives only here.
#pragma once

#include <glib.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/request_refusal.h"
#include "platform/web_view_types.h"

namespace tavrin::platform::web_extension {

// Host to web processes: the start data of a process started ahead of its
// pages (see PackStartDataFollows). Parameter kStartDataType; answered with
// kReadyMessage by that process only.
inline constexpr char kStartDataMessage[] = "Policy.StartData";
// Host to web processes: the API base URL changed. Parameter "s".
inline constexpr char kSetApiBaseMessage[] = "Policy.SetApiBase";
// Web process to host, once it has its start data: its process id and
// whether it accepted them (without them it refuses every request).
// Parameter "(ub)".
inline constexpr char kReadyMessage[] = "Policy.Ready";
// Web process to host, at the start of a process whose start data follow:
// its process id. Parameter "u".
inline constexpr char kStartedMessage[] = "Process.Started";
// Web process to host: the init window's main frame opened a new platform
// origin, which is now the API base URL. Parameter "s".
inline constexpr char kOriginLearnedMessage[] = "Policy.OriginLearned";
// Web process to host: a page host presented a chain outside its pins (the
// connection is being intercepted). Parameter "s" (host).
inline constexpr char kPinFailureMessage[] = "Pin.Failure";

// Web process to the view: a message the main frame's page posted through
// window.chrome.webview. Parameter "s" (the text).
inline constexpr char kPageMessage[] = "Page.Message";

// The engine's own PDF viewer runs in a frame at this address.
inline constexpr char kPdfViewerPrefix[] = "webkit-pdfjs-viewer:";

// A refused request is re-addressed to this scheme, one address for each
// refusal reason, which the host answers without any network (AnswerTo): a
// "navigation" answer never replaces the page, nor does "local" (an address
// of a scheme pages may not load, such as file:) for the main frame, and
// "unreachable" (the main frame's document, whose host could not be reached
// for its pin check) shows the window's offline page when it has one.
inline constexpr char kRefusedScheme[] = "tavrin-refused";
inline constexpr char kRefusedHttpsRequired[] = "tavrin-refused:https-required";
inline constexpr char kRefusedBlocked[] = "tavrin-refused:blocked";
inline constexpr char kRefusedNavigation[] = "tavrin-refused:navigation";
inline constexpr char kRefusedUnreachable[] = "tavrin-refused:unreachable";
inline constexpr char kRefusedLocal[] = "tavrin-refused:local";

// The address a request refused for reason is re-addressed to.
const char* RefusedAddress(RefusalReason reason);
// The reason of a refused request's address; nothing for any other address.
std::optional<RefusalReason> RefusalOfAddress(std::string_view uri);

inline constexpr char kStartDataType[] = "(usssssa(sas)as)";

// A new floating GVariant of type kStartDataType.
GVariant* PackStartData(const StartData& data);
// Nothing when the value is null, of another type or names an unknown window.
std::optional<StartData> UnpackStartData(GVariant* value);
// In place of the start data, for a process started before its pages are
// known: they follow in kStartDataMessage.
GVariant* PackStartDataFollows();
bool StartDataFollows(GVariant* value);

}  // namespace tavrin::platform::web_extension
