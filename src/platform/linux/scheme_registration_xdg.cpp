/*
 * Registers the program as the current user's handler for a URL scheme, the XDG way. It writes a
 * desktop entry into the data home's applications folder and makes that entry the scheme's default
 * in the config home's mimeapps.list. It copies icons into the hicolor theme and can start
 * update-desktop-database in the background. Folders come from the XDG variables when they hold
 * absolute paths, otherwise from the home folder. Every write goes through a temporary file and a
 * rename, and a file that already holds the same text is not rewritten. RegisterUrlScheme returns
 * 0 only when there is no data folder or the desktop entry cannot be written.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/linux/desktop_entry.h"
#include "platform/process_launch.h"
#include "platform/scheme_registration.h"

namespace tavrin::platform {

namespace {

namespace fs = std::filesystem;

std::string HomeFolder() {
  // HOME counts only when it is absolute. Otherwise the password entry of the effective user is
  // used, and the result is empty when neither gives a folder.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return {};
}

// $<variable> when it holds an absolute path, else <home>/<fallback>.
fs::path XdgFolder(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  const std::string home = HomeFolder();
  // An empty path tells the caller that no folder could be found.
  if (home.empty()) return {};
  return fs::path(home) / fallback;
}

// The string-value escapes of desktop entries.
std::string EscapeValue(std::string_view text) {
  // Escapes only backslash, newline, carriage return and tab. For example, a value holding a\b is
  // written as a\\b; every other byte is copied unchanged.
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::optional<std::string> ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // Returns nothing when the file cannot be opened or the read fails; an empty file gives an empty
  // string.
  if (in.bad()) return std::nullopt;
  return text.str();
}

// Written beside the target and renamed over it, so a reader never sees half
// a file.
bool WriteFileReplacing(const fs::path& path, std::string_view text) {
  std::error_code error;
  // Errors from this call are ignored. If the folder is still missing, opening the temporary file
  // fails below and the function returns false.
  fs::create_directories(path.parent_path(), error);
  // The temporary file sits in the same folder, so the rename stays on one filesystem. The pid
  // suffix keeps two processes from sharing a temporary name.
  const fs::path temporary = path.string() + ".tmp-" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) {
      out.close();
      fs::remove(temporary, error);
      return false;
    }
  }
  fs::rename(temporary, path, error);
  // If the rename fails, the temporary file is removed and the target is left as it was.
  if (error) {
    fs::remove(temporary, error);
    return false;
  }
  return true;
}

enum class Written { kAlreadyThere, kWritten, kFailed };

// A file left alone when it already holds exactly the text: an unchanged
// registration costs a read, not a write.
Written WriteFileIfDifferent(const fs::path& path, std::string_view text) {
  // An unreadable or missing file yields nothing, which never equals the text, so the file is
  // written.
  if (ReadWholeFile(path) == text) return Written::kAlreadyThere;
  return WriteFileReplacing(path, text) ? Written::kWritten : Written::kFailed;
}

// A line that is all blanks gives an empty view.
std::string_view Trimmed(std::string_view line) {
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

// Whether the desktop's handler cache (mimeinfo.cache, written by
// update-desktop-database) lists the entry for the MIME type.
bool CacheListsHandler(const fs::path& applications, std::string_view mimeType,
                       std::string_view desktopId) {
  // Expects lines such as x-scheme-handler/foo=foo.desktop;other.desktop; and splits the ids at
  // ';'. A missing cache counts as not listed, which leads the caller to start a refresh.
  const std::optional<std::string> cache = ReadWholeFile(applications / "mimeinfo.cache");
  if (!cache) return false;
  const std::string key = std::string(mimeType) + "=";
  std::string_view rest = *cache;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = Trimmed(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (!line.starts_with(key)) continue;
    std::string_view ids = line.substr(key.size());
    while (!ids.empty()) {
      const std::size_t semicolon = ids.find(';');
      // Each id must match exactly; the empty piece after a final ';' matches nothing.
      if (ids.substr(0, semicolon) == desktopId) return true;
      ids = semicolon == std::string_view::npos ? std::string_view{} : ids.substr(semicolon + 1);
    }
  }
  return false;
}

}  // namespace

// For example, the scheme foo gives foo.desktop.
std::string DesktopEntryId(std::string_view scheme) {
  return std::string(scheme) + ".desktop";
}

std::string QuoteExecArgument(std::string_view argument) {
  // Quoted only when needed: common launchers take the first word of Exec
  // literally and cannot start a quoted program path.
  constexpr std::string_view kReserved = " \t\r\n\"'\\><~|&;$*?#()`";
  const bool needs_quotes =
      argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  // Inside quotes, a backslash is put before each ", `, $ and \. A '%' is doubled whether or not
  // the argument is quoted, since a single '%' starts a field code. For example, /opt/x%y becomes
  // /opt/x%%y without quotes.
  std::string quoted = needs_quotes ? "\"" : "";
  for (const char c : argument) {
    if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';
  }
  if (needs_quotes) quoted += '"';
  // EscapeValue then doubles every backslash, so a quoted path holding "$" ends up as \\$ in the
  // file.
  return EscapeValue(quoted);
}

std::string DesktopEntryText(const SchemeRegistration& registration) {
  // Exec receives the URL through %u. NoDisplay keeps the entry out of menus, and MimeType ties
  // the entry to x-scheme-handler/<scheme>.
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + EscapeValue(registration.description) + "\n";
  text += "Exec=" + QuoteExecArgument(registration.executablePath) + " %u\n";
  if (!registration.iconName.empty()) text += "Icon=" + EscapeValue(registration.iconName) + "\n";
  text += "MimeType=x-scheme-handler/" + EscapeValue(registration.scheme) + ";\n";
  text += "NoDisplay=true\n";
  text += "Terminal=false\n";
  return text;
}

// Rewrites the list so that the first [Default Applications] section maps mimeType to desktopId,
// and keeps every other line. For example, "[Added Associations]\nx=y\n" becomes "[Added
// Associations]\nx=y\n\n[Default Applications]\nmime=id\n".
std::string WithDefaultHandler(std::string_view mimeappsText, std::string_view mimeType,
                               std::string_view desktopId) {
  constexpr std::string_view kSection = "[Default Applications]";
  const std::string entry = std::string(mimeType) + "=" + std::string(desktopId);

  std::vector<std::string_view> lines;
  // Splits the text at '\n'. A final newline produces no empty last line, because the loop stops
  // when start reaches the end.
  for (std::size_t start = 0; start < mimeappsText.size();) {
    const auto end = mimeappsText.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(mimeappsText.substr(start));
      break;
    }
    lines.push_back(mimeappsText.substr(start, end - start));
    start = end + 1;
  }

  std::string out;
  bool in_section = false;
  bool section_seen = false;
  bool written = false;
  for (const std::string_view line : lines) {
    const std::string_view trimmed = Trimmed(line);
    if (!trimmed.empty() && trimmed.front() == '[') {
      in_section = trimmed == kSection;
      out.append(line).append("\n");
      // The entry goes right after the first header only. A repeated section of the same name gets
      // no second entry, but its old lines for this type are still dropped.
      if (in_section && !section_seen) {
        section_seen = true;
        out += entry + "\n";
        written = true;
      }
      continue;
    }
    if (in_section) {
      const auto equals = trimmed.find('=');
      // Keys are compared with the spaces around them trimmed, so "mime = old" is also replaced.
      if (equals != std::string_view::npos && Trimmed(trimmed.substr(0, equals)) == mimeType) {
        continue;  // replaced by the line written under the header
      }
    }
    out.append(line).append("\n");
  }
  if (!written) {
    // Separates the appended section from earlier text by a blank line, unless the text is empty
    // or already ends with one.
    if (!out.empty() && out != "\n" && !out.ends_with("\n\n")) out += "\n";
    out += std::string(kSection) + "\n" + entry + "\n";
  }
  return out;
}

int RegisterUrlScheme(const SchemeRegistration& registration) {
  const fs::path data_home = XdgFolder("XDG_DATA_HOME", ".local/share");
  if (data_home.empty()) return 0;
  const fs::path applications = data_home / "applications";
  const std::string entry_id = DesktopEntryId(registration.scheme);
  const std::string mime_type = "x-scheme-handler/" + registration.scheme;
  const Written entry =
      WriteFileIfDifferent(applications / entry_id, DesktopEntryText(registration));
  // When the entry cannot be written, mimeapps.list and the icons are not touched.
  if (entry == Written::kFailed) return 0;

  const fs::path config_home = XdgFolder("XDG_CONFIG_HOME", ".config");
  if (!config_home.empty()) {
    const fs::path mimeapps = config_home / "mimeapps.list";
    const std::optional<std::string> current = ReadWholeFile(mimeapps);
    std::error_code error;
    // A list that exists but cannot be read is left alone: replacing it
    // would drop the user's other defaults.
    const bool missing =
        !current && fs::symlink_status(mimeapps, error).type() == fs::file_type::not_found;
    if (current || missing) {
      const std::string text = current.value_or("");
      const std::string updated = WithDefaultHandler(text, mime_type, entry_id);
      // The list is written only when its text changes, and a failure to write it does not change
      // the result.
      if (updated != text) WriteFileReplacing(mimeapps, updated);
    }
  }

  if (!registration.iconName.empty()) {
    // Each source is copied to hicolor/<size>x<size>/apps/<iconName>.png; for example, size 48
    // goes to 48x48. A source that cannot be read is skipped.
    for (const auto& [size, source] : registration.iconFiles) {
      const std::optional<std::string> icon = ReadWholeFile(source);
      if (!icon) continue;
      const std::string folder = std::to_string(size) + "x" + std::to_string(size);
      WriteFileIfDifferent(
          data_home / "icons" / "hicolor" / folder / "apps" / (registration.iconName + ".png"),
          *icon);
    }
  }

  // Keeps the handler cache in step where the tool exists: after a new entry,
  // or when the cache lacks it (a refresh that never finished). Started and
  // left to run on its own; a failure only means the desktop reads the
  // entries itself.
  if (entry == Written::kWritten || !CacheListsHandler(applications, mime_type, entry_id)) {
    const std::string refresh = FindProgram("update-desktop-database");
    // FindProgram returns an empty string when the tool is not on PATH, and then no refresh is
    // started.
    if (!refresh.empty()) LaunchDetached({refresh, applications.string()});
  }
  // Returns 1 even when the default list or the icons could not be written.
  return 1;
}

}  // namespace tavrin::platform
