/*
 * Turns a WinHTTP error code into readable text. Codes in a fixed table get a short phrase
 * followed by the number in parentheses. Every other code goes to SystemErrorText.
 */
#include "platform/windows/winhttp_errors.h"

#include <winhttp.h>

#include <string_view>

#include "platform/windows/text_conversion.h"

namespace tavrin::platform {

std::string WinHttpErrorText(DWORD error) {
  struct Known {
    DWORD error;
    std::string_view text;
  };
  static constexpr Known kKnown[] = {
      {ERROR_WINHTTP_TIMEOUT, "the operation timed out"},
      {ERROR_WINHTTP_NAME_NOT_RESOLVED, "the server name could not be resolved"},
      {ERROR_WINHTTP_CANNOT_CONNECT, "the connection to the server could not be made"},
      {ERROR_WINHTTP_CONNECTION_ERROR, "the connection was reset or ended"},
      {ERROR_WINHTTP_SECURE_FAILURE, "the server's certificate was not accepted"},
      {ERROR_WINHTTP_SECURE_CHANNEL_ERROR, "the secure channel could not be set up"},
      {ERROR_WINHTTP_OPERATION_CANCELLED, "the request was cancelled"},
      {ERROR_WINHTTP_INVALID_SERVER_RESPONSE, "the server's answer could not be read"},
      {ERROR_WINHTTP_INVALID_URL, "the URL is not valid"},
      {ERROR_WINHTTP_UNRECOGNIZED_SCHEME, "the URL scheme is not supported"},
      {ERROR_WINHTTP_REDIRECT_FAILED, "the redirect failed"},
  };
  for (const Known& known : kKnown) {
    // For example, ERROR_WINHTTP_TIMEOUT, 12002, gives "the operation timed out (12002)".
    if (known.error == error) return std::string(known.text) + " (" + std::to_string(error) + ")";
  }
  // Any code outside the table, whether from WinHTTP or not, gets the system's text for it.
  return SystemErrorText(error);
}

}  // namespace tavrin::platform
