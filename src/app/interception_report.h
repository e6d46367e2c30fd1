// What the program does when a server presented a certificate chain outside
// its pins: the request layer and the web host only say so.
#pragma once

#include <string>

namespace tavrin {

// A host of the platform's primary domain: the program ends with the
// interception dialog ("SSL_" + host). Any other host: returns, and the
// caller goes on with its failure.
void ReportPinMismatch(const std::string& host);

// A page host: the program ends with the interception dialog
// ("MITM_PIN_" + host) after half a second.
[[noreturn]] void ReportPagePinFailure(const std::string& host);

}  // namespace tavrin
