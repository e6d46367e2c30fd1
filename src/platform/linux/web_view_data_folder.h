// The browser-data folder of a web host: below the user's data folder, with
// a recovery folder beside it for each further start-up attempt, checked for
// writing and held by one host at a time, across processes too.
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/unique_fd.h"

namespace tavrin::platform::WebView::webkit {

// $XDG_DATA_HOME (default ~/.local/share) / userDataSuffix plus the runtime
// suffix: the folder of the first attempt.
std::string BaseDataFolder(const std::string& userDataSuffix);

// The folder of attempt i (0: the base). Recovery folders carry a token of
// the process and the time, so each start-up gets fresh ones.
class AttemptFolders {
 public:
  explicit AttemptFolders(std::string base);
  const std::string& Base() const { return base_; }
  std::string ForAttempt(int attempt) const;

 private:
  std::string base_;
  std::string token_;
};

// Creates the folder and checks that it takes a file: 0, or the failure
// code, with the stage that failed.
std::int32_t PrepareDataFolder(const std::string& folder, const char*& stage);

// Held while a host uses its folder.
class FolderLock {
 public:
  // 0, or the failure code (another host holds the folder: EWOULDBLOCK).
  std::int32_t Acquire(const std::string& folder);
  void Release() { fd_.reset(); }

 private:
  platform::UniqueFd fd_;
};

}  // namespace tavrin::platform::WebView::webkit
