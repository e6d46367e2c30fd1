// When a refused certificate chain means that a connection is being
// intercepted, and the diagnostic reasons that report it. Only rules and
// texts: the request layer and the web host say what they found, and the
// application ends the program (app/interception_report.h).
#pragma once

#include <string>
#include <string_view>

namespace tavrin {

// A refused chain of a host of the platform's primary domain is interception.
// A plain suffix test, as the platform's own names all end this way.
bool IsMivoraInterception(std::string_view host);

// "SSL_" + host: a platform host refused by the request layer or a page.
std::string InterceptionReason(std::string_view host);

// "MITM_PIN_" + host, cut to 100 characters: a page host that presented a
// chain outside its pins.
std::string PagePinFailureReason(std::string_view host);

}  // namespace tavrin
