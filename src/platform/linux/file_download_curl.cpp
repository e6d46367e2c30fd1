/*
 * Downloads an HTTPS URL into a newly created file, under a byte limit. DownloadToFile opens the
 * file and configures a libcurl handle, and Sink::OnData writes each received chunk to the
 * descriptor while counting bytes. After the transfer, the sink's flags are read before libcurl's
 * own code, because a refused chunk and a failed write both reach libcurl only as a write error.
 */
#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/file_download.h"
#include "platform/linux/curl_handles.h"
#include "platform/linux/unique_fd.h"

namespace tavrin::platform {

namespace {

// Shared by DownloadToFile and libcurl's write callback for one transfer; tooLarge and writeErrno
// record why a chunk was refused.
struct Sink {
  int fd = -1;
  std::uint64_t written = 0;
  std::uint64_t limit = 0;
  bool tooLarge = false;
  int writeErrno = 0;

  static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    // A whole chunk is refused, never written in part: with a limit of 1000 and 900 written, a
    // 200-byte chunk makes 1100 and stops the transfer. With a limit of 0, any data is refused.
    if (self->written + bytes > self->limit) {
      self->tooLarge = true;
      return 0;  // libcurl stops with a write error
    }
    std::size_t done = 0;
    while (done < bytes) {
      const ssize_t n = write(self->fd, data + done, bytes - done);
      if (n < 0 && errno == EINTR) continue;
      // A write of zero bytes would loop forever, so it counts as an I/O error.
      if (n <= 0) {
        self->writeErrno = n < 0 ? errno : EIO;
        return 0;
      }
      done += static_cast<std::size_t>(n);
    }
    self->written += bytes;
    return bytes;
  }
};

}  // namespace

Result<std::uint64_t> DownloadToFile(const FileDownloadRequest& request, const std::string& path) {
  static std::once_flag once;
  std::call_once(once, [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // A server that hangs up mid-download must end the download, not us.
    signal(SIGPIPE, SIG_IGN);
  });

  // O_NOFOLLOW refuses a symbolic link at path, O_TRUNC empties a file already there, and a new
  // file gets mode 0600.
  UniqueFd file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.get() < 0) {
    return MakeError(ErrorCode::kIo, "cannot create " + path + ": " + std::strerror(errno));
  }
  CurlPtr curl(curl_easy_init());
  if (!curl) return MakeError(ErrorCode::kInternal, "cannot create a download handle");

  SlistPtr headers;
  for (const auto& [name, value] : request.headers) {
    const std::string line = name + ": " + value;
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown == nullptr) return MakeError(ErrorCode::kInternal, "out of memory");
    // curl_slist_append returns the head of the grown list, which holds the old nodes, so
    // ownership moves without freeing them. On failure, headers still owns the old list and frees
    // it.
    headers.release();
    headers.reset(grown);
  }

  Sink sink{file.get(), 0, request.maxBytes};
  char errorText[CURL_ERROR_SIZE] = {};
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) {
    if (ok && curl_easy_setopt(curl.get(), option, value) != CURLE_OK) ok = false;
  };
  set(CURLOPT_URL, request.url.c_str());
  // A redirect may move the download elsewhere, never off HTTPS.
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, 10L);
  set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_FAILONERROR, 1L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_USERAGENT, request.userAgent.c_str());
  set(CURLOPT_HTTPHEADER, headers.get());
  set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectTimeout.count()));
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stallTimeout.count()));
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
  set(CURLOPT_WRITEFUNCTION, &Sink::OnData);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
  set(CURLOPT_ERRORBUFFER, errorText);
  if (!ok) return MakeError(ErrorCode::kInternal, "cannot set up the download");

  const CURLcode code = curl_easy_perform(curl.get());
  // libcurl reports CURLE_FILESIZE_EXCEEDED when the server announces a size above the limit,
  // before any chunk arrives.
  if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    return MakeError(ErrorCode::kRefused, "the download is larger than allowed");
  }
  if (sink.writeErrno != 0) {
    return MakeError(ErrorCode::kIo,
                     "cannot write " + path + ": " + std::strerror(sink.writeErrno));
  }
  if (code != CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    const std::string text = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    // FAILONERROR turns a status of 400 or above into this code, so the status is read back for
    // the message.
    if (code == CURLE_HTTP_RETURNED_ERROR) {
      return MakeError(ErrorCode::kHttpStatus, "HTTP status " + std::to_string(status));
    }
    const ErrorCode kind =
        code == CURLE_OPERATION_TIMEDOUT ? ErrorCode::kTimeout : ErrorCode::kUnavailable;
    return MakeError(kind, "download failed (" + std::to_string(code) + "): " + text);
  }
  // Success is reported only once the data is synced and the descriptor closes without error.
  if (fsync(file.get()) != 0 || !file.Close()) {
    return MakeError(ErrorCode::kIo, "cannot write " + path + ": " + std::strerror(errno));
  }
  return sink.written;
}

}  // namespace tavrin::platform
