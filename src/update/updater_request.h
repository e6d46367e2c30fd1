// What the player hands to tavrin-updater: its process, the folder to
// replace, the download and the texts to show. Passed as program arguments
// (never through a shell), so quotes, blanks and any letters reach the
// updater unchanged.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "update/update_texts.h"

namespace tavrin {

struct UpdaterRequest {
  long pid = 0;              // the player, waited for before the swap; 0: none
  std::string targetFolder;  // the installed bundle to replace
  std::string executable;    // the running player, started again on failure
  std::string url;           // the download, with its cache buster
  std::string appName;
  std::string title;        // English " / " Arabic
  std::string downloading;  // each status: English, line feed, Arabic
  std::string retrying;
  std::string installing;
  std::string failed;

  bool operator==(const UpdaterRequest&) const = default;
};

// Fills the request the way the updater shows it: an empty application name
// becomes "MivoraPlayer"; the URL gets its cache buster.
UpdaterRequest MakeUpdaterRequest(long pid, const std::string& targetFolder,
                                  const std::string& executable, const std::string& downloadUrl,
                                  const std::string& appName, const UpdateTexts& texts);

// The updater's arguments (after the program name) for a request, and back.
// Every option appears exactly once; a value is taken as it stands, even
// when it starts with "--".
std::vector<std::string> UpdaterArguments(const UpdaterRequest& request);
Result<UpdaterRequest> ParseUpdaterArguments(const std::vector<std::string>& arguments);

}  // namespace tavrin
