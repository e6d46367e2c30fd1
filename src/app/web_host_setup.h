// What the program hands a web host, whichever window it serves: the start
// data of its pages, the answers to its questions (printers, camera, a pin
// failure, a learned origin), and navigations with the platform's headers.
// The test probes of the web host use the same.
#pragma once

#include <functional>
#include <string>

#include "common/result.h"
#include "platform/engine_tls_checks.h"
#include "platform/web_view.h"

namespace tavrin {

// Pin checks in the engine's own handshakes, answered from the pin table in
// force; a refused chain reaches the hosts' onPinFailure as the web-process
// check's refusals do. Started before any engine process, kept while any
// runs: without it the module refuses every chain.
Result<std::unique_ptr<platform::EngineTlsChecks>> StartEngineTlsChecks(
    const std::string& moduleFolder);

// The window kind's start data from the application record, the device
// identity and the pin table, with the content rules for that table. Only
// the player's carries the content.
platform::WebView::PageSetup PageSetupFor(platform::WindowKind kind);

// Fills the host's slots that do not depend on the window: the printers
// offered and the print answers to the page, camera and microphone for
// platform pages, learned origins into the application record, pin failures
// reported.
void ConnectHostToProgram(platform::WebView::WebViewHost& host);

// A page's requests for new windows: the view goes to the address where the
// window kind's rules allow it; in the player, the lesson shown in the embed
// page shows the embed page again (showContentAgain).
void ConnectNewWindows(platform::WebView::WebViewHost& host, platform::WindowKind window,
                       std::function<void()> showContentAgain);

// A navigation the program starts: plain HTTP to the platform is never
// opened; platform URLs are requested with the platform headers.
void NavigateWithMivoraHeaders(platform::WebView::WebViewHost& host, const std::string& url);

// The hosts' onPinFailure: a page host presented a chain outside its pins.
// The platform's primary domain ends the program as the request layer does
// ("SSL_" + host); any other host ends it through the pin-failure report,
// off the main thread. Once is enough.
void OnPagePinFailure(const std::string& host);

}  // namespace tavrin
