// Registration of the program as the desktop's handler of its URL scheme: a
// desktop entry in the user's applications folder, the default handler entry
// in the user's mimeapps.list, and the application icon in the user's hicolor
// icon theme. A file is written only when it does not already hold what it
// should; nothing is deleted.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::platform {

struct SchemeRegistration {
  std::string scheme;          // "corvela"
  std::string description;     // the entry's name
  std::string executablePath;  // may be empty (then the entry holds an empty path)
  std::string iconName;        // theme icon name
  // (pixel size, PNG file) pairs copied into the icon theme.
  std::vector<std::pair<int, std::string>> iconFiles;
};

// 1 when the desktop entry is in place (written now or already current), 0
// when it could not be written. The default handler entry, the icons and the
// desktop database refresh are best effort; the refresh runs only after a new
// entry, or when the handler cache lacks it, and is started without waiting
// for it.
int RegisterUrlScheme(const SchemeRegistration& registration);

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
