// The process-wide application record: fixed names and the content fields
// that link parsing writes and the player reads.
#pragma once

#include <mutex>
#include <string>

namespace tavrin {

class AppContext {
 public:
  static AppContext& Instance();

  const std::string displayName = "Tavrin";
  const std::string schemeName = "corvela";
  const std::string version = "4.15.0";
  const std::string publisher = "Mivora Learning";

  // The platform server: set by link parsing, or learned by the init window.
  // Read from request threads too, hence the lock.
  std::string ApiBaseUrl() const;
  void SetApiBaseUrl(std::string url);

  // Content fields, written once by link parsing on the main thread.
  std::string contentUrl;
  std::string watermarkText;
  std::string contentType;
  std::string directPageScript;

 private:
  AppContext() = default;
  mutable std::mutex lock_;
  std::string api_base_url_;
};

}  // namespace tavrin
