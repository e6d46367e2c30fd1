// The freedesktop.org side of the scheme registration: a desktop entry in
// the user's applications folder, the default handler entry in the user's
// mimeapps.list, the icon in the user's hicolor icon theme. The desktop
// database refresh runs only after a new entry, or when the handler cache
// lacks it.
#pragma once

#include <string>
#include <string_view>

#include "platform/scheme_registration.h"

namespace tavrin::platform {

// File name of the desktop entry: scheme + ".desktop".
std::string DesktopEntryId(std::string_view scheme);

// The desktop entry's text. Exec is the executable path as one argument and
// "%u", so the link arrives as one argument whatever it holds.
std::string DesktopEntryText(const SchemeRegistration& registration);

// One argument of an Exec line as desktop entries require: '%' doubled;
// quoted when empty or holding a reserved character (blank, quote, shell
// punctuation), with '"', '`', '$' and '\' escaped inside the quotes; then the
// string-value escapes.
std::string QuoteExecArgument(std::string_view argument);

// mimeapps.list text with `mimeType=desktopId` in [Default Applications]:
// existing lines for that type are replaced, the section is added when it is
// missing, every other line is kept as it stands.
std::string WithDefaultHandler(std::string_view mimeappsText, std::string_view mimeType,
                               std::string_view desktopId);

}  // namespace tavrin::platform
