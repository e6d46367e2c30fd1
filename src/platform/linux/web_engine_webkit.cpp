/*
 * Reports the WebKitGTK version loaded at run time and the one compiled against, and finds the
 * engine's helper folder. dladdr on a WebKit function gives the loaded library's file. Its folder
 * and that folder's parent are then searched, and an empty string means nothing was found.
 */
#include "platform/linux/web_engine_webkit.h"

#include <dlfcn.h>
#include <glib.h>
#include <webkit2/webkit2.h>

#include "platform/web_engine.h"

namespace tavrin::platform {

namespace {

// The engine looks for its helpers in its own library folder's
// "webkit2gtk-4.1" (Debian), or in libexec beside that folder elsewhere.
constexpr char kHelperSubfolder[] = "webkit2gtk-4.1";

// A failed lookup or a relative file name gives an empty folder, and EngineHelperFolder then gives
// up.
std::string EngineLibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&webkit_get_major_version), &info) == 0 ||
      info.dli_fname == nullptr || info.dli_fname[0] != '/') {
    return {};
  }
  g_autofree gchar* folder = g_path_get_dirname(info.dli_fname);
  return folder;
}

}  // namespace

// Example: {2, 44, 1} gives "2.44.1".
std::string EngineVersion::Text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
}

EngineVersion RunningEngineVersion() {
  return {static_cast<int>(webkit_get_major_version()),
          static_cast<int>(webkit_get_minor_version()),
          static_cast<int>(webkit_get_micro_version())};
}

EngineVersion BuiltEngineVersion() {
  return {WEBKIT_MAJOR_VERSION, WEBKIT_MINOR_VERSION, WEBKIT_MICRO_VERSION};
}

std::string EngineHelperFolder() {
  const std::string library = EngineLibraryFolder();
  if (library.empty()) return {};
  g_autofree gchar* parent = g_path_get_dirname(library.c_str());
  // Example: a library in /usr/lib tries /usr/lib/webkit2gtk-4.1, then
  // /usr/libexec/webkit2gtk-4.1; the first existing folder wins.
  for (const std::string& folder :
       {library + "/" + kHelperSubfolder, std::string(parent) + "/libexec/" + kHelperSubfolder}) {
    if (g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) return folder;
  }
  return {};
}

std::vector<std::string> EngineHelperPrograms() {
  return {"WebKitWebProcess", "WebKitNetworkProcess"};
}

std::string EngineName() {
  return "WebKitGTK";
}

}  // namespace tavrin::platform
