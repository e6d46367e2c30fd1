/*
 * Downloads one HTTPS URL into a local file with WinHTTP and returns the number of body bytes
 * written. The URL is checked first, then the file is created, then a session is set up with TLS
 * 1.2 or later, time-outs and a capped redirect policy. A single GET is sent with the caller's
 * headers, and any status of 400 or above is refused. The body is streamed in 64 KiB chunks under
 * the maxBytes limit and flushed before success is reported.
 */
#include <windows.h>
#include <winhttp.h>

#include <string>
#include <vector>

#include "platform/file_download.h"
#include "platform/windows/text_conversion.h"
#include "platform/windows/win32_handles.h"
#include "platform/windows/winhttp_errors.h"

namespace tavrin::platform {

namespace {

// Reads GetLastError first, so it must be called straight after the failing WinHTTP call, before
// anything else can overwrite the code. Only a WinHTTP time-out maps to kTimeout; every other code
// maps to kUnavailable.
Error WinHttpFailure(const char* step) {
  const DWORD code = GetLastError();
  const ErrorCode kind =
      code == ERROR_WINHTTP_TIMEOUT ? ErrorCode::kTimeout : ErrorCode::kUnavailable;
  return MakeError(kind, std::string("download failed (") + std::to_string(code) + ") at " + step +
                             ": " + WinHttpErrorText(code));
}

// For example, 30 s becomes 30000. The value is narrowed to a DWORD.
DWORD Milliseconds(std::chrono::seconds seconds) {
  return static_cast<DWORD>(std::chrono::milliseconds(seconds).count());
}

}  // namespace

Result<std::uint64_t> DownloadToFile(const FileDownloadRequest& request, const std::string& path) {
  const std::wstring url = WideFromUtf8(request.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
      parts.nScheme != INTERNET_SCHEME_HTTPS || parts.dwHostNameLength == 0) {
    return MakeError(ErrorCode::kInvalidInput, "not an https URL: " + request.url);
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
  target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.empty()) target = L"/";

  // The file is created before any network work, so an unwritable path fails early. CREATE_ALWAYS
  // truncates an existing file, and share mode 0 keeps others out while it is written.
  const UniqueKernelHandle file(CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    return MakeError(ErrorCode::kIo,
                     "cannot create " + path + ": " + SystemErrorText(GetLastError()));
  }

  const UniqueInternet session(WinHttpOpen(WideFromUtf8(request.userAgent).c_str(),
                                           WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                           WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return WinHttpFailure("open");
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                        sizeof(protocols))) {
    // Systems without TLS 1.3 in WinHTTP still take 1.2 alone.
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    if (!WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                          sizeof(protocols))) {
      return WinHttpFailure("TLS versions");
    }
  }
  const DWORD connect = Milliseconds(request.connectTimeout);
  const DWORD stall = Milliseconds(request.stallTimeout);
  // The argument order is resolve, connect, send, receive. The connect limit covers name
  // resolution as well, and the stall limit covers both sending and receiving.
  if (!WinHttpSetTimeouts(session.get(), static_cast<int>(connect), static_cast<int>(connect),
                          static_cast<int>(stall), static_cast<int>(stall))) {
    return WinHttpFailure("time-outs");
  }
  // Redirects are followed, never from HTTPS to HTTP.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  // The results of these two calls are not checked; if either call fails, WinHTTP keeps its
  // defaults.
  WinHttpSetOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
  DWORD redirects = 10;
  WinHttpSetOption(session.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                   sizeof(redirects));

  // nPort comes from the cracked URL, so an https URL without a port uses 443.
  const UniqueInternet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return WinHttpFailure("connect");
  const UniqueInternet exchange(
      WinHttpOpenRequest(connection.get(), L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                         WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (!exchange) return WinHttpFailure("request");
  std::wstring headers;
  for (const auto& [name, value] : request.headers) {
    headers += WideFromUtf8(name) + L": " + WideFromUtf8(value) + L"\r\n";
  }
  // A failure in either sending or waiting for the response headers is reported as the "send"
  // step.
  if (!WinHttpSendRequest(exchange.get(),
                          headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                          static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(exchange.get(), nullptr)) {
    return WinHttpFailure("send");
  }

  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!WinHttpQueryHeaders(exchange.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return WinHttpFailure("status");
  }
  // Every status below 400 is accepted and its body is written.
  if (status >= 400)
    return MakeError(ErrorCode::kHttpStatus, "HTTP status " + std::to_string(status));

  std::uint64_t written = 0;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    DWORD received = 0;
    if (!WinHttpReadData(exchange.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                         &received)) {
      return WinHttpFailure("receive");
    }
    // A read of zero bytes marks the end of the body.
    if (received == 0) break;
    // The check comes before the write, so the file never exceeds maxBytes. With a limit of
    // 100000, 65536 bytes written and 65536 received, the total of 131072 is refused and the file
    // keeps 65536 bytes.
    if (written + received > request.maxBytes) {
      return MakeError(ErrorCode::kRefused, "the download is larger than allowed");
    }
    DWORD stored = 0;
    if (!WriteFile(file.get(), buffer.data(), received, &stored, nullptr) || stored != received) {
      return MakeError(ErrorCode::kIo,
                       "cannot write " + path + ": " + SystemErrorText(GetLastError()));
    }
    written += received;
  }
  // Flushing makes the data reach the disk before the byte count is returned.
  if (!FlushFileBuffers(file.get())) {
    return MakeError(ErrorCode::kIo,
                     "cannot write " + path + ": " + SystemErrorText(GetLastError()));
  }
  return written;
}

}  // namespace tavrin::platform
