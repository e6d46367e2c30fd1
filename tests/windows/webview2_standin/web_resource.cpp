/*
 * Stands in for the runtime's web resource request and response objects and their header
 * collections, and reads back what the host did with them. Headers live in a HeaderList that
 * matches names without regard to case and keeps their order; RequestHeaders and ResponseHeaders
 * expose it through the COM interfaces, and each iterator walks its own copy of the matching
 * headers, taken when it is made. Every interface method passes its call and arguments to the
 * engine's Enter before checking anything, and answers RPC_E_WRONG_THREAD when Enter refuses. Read
 * and ReadResponse turn a response, the engine's own or the host's, into a Response;
 * ParseHeaderLines, ReadStream and StreamOf convert between text, header lists and streams.
 */
#include "web_resource.h"

#include <shlwapi.h>

#include <algorithm>

#include "common/text.h"
#include "engine.h"

namespace tavrin::standin {

namespace {

bool SameName(const std::string& a, const std::string& b) {
  return AsciiLower(a) == AsciiLower(b);
}

// Cuts spaces and tabs from both ends and also a trailing CR, so a CRLF line split at its LF loses
// the CR: "Accept: text/html\r" gives the value "text/html". Text that is all blanks gives an
// empty string.
std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::string();
  const std::size_t last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// The runtime answers a header it does not hold so.
constexpr HRESULT kNoSuchHeader = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// The headers are taken by value, so the iterator walks a copy made now: headers set or removed
// later do not change what it gives. A null out-pointer answers E_POINTER before any object is
// made.
HRESULT GiveOutIterator(std::vector<Header> headers,
                        ICoreWebView2HttpHeadersCollectionIterator** iterator) {
  if (iterator == nullptr) return E_POINTER;
  return GiveOut(Make<HeaderIterator>(std::move(headers)).get(), iterator);
}

// When several headers share the name (after Append on a response, or in the headers a request was
// made with), the first in list order is given. No match answers kNoSuchHeader rather than an
// empty text.
HRESULT GiveOutFirst(const HeaderList& list, const std::string& name, LPWSTR* value) {
  const std::vector<Header> named = list.Named(name);
  if (named.empty()) return kNoSuchHeader;
  return GiveOutText(named.front().value, value);
}

}  // namespace

// Splits on LF and cuts each line at its first colon only, so "Host: a:80" gives the value "a:80".
// Blank lines, lines without a colon and lines starting with one are skipped; "A: 1\r\nB:2" gives
// A=1 and B=2.
std::vector<Header> ParseHeaderLines(const std::string& text) {
  std::vector<Header> headers;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0) {
      headers.push_back({Trimmed(line.substr(0, colon)), Trimmed(line.substr(colon + 1))});
    }
    // For the last line end is text.size(), so start passes the end and the loop stops; a text
    // ending in LF leaves no empty last line.
    start = end + 1;
  }
  return headers;
}

std::string ReadStream(IStream* stream) {
  if (stream == nullptr) return std::string();
  LARGE_INTEGER zero{};
  ULARGE_INTEGER position{};
  // The current position is noted first and put back at the end, so a host that has read part of
  // its stream, or reads it afterwards, finds it where it was. A stream that cannot report its
  // position gives an empty text.
  if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &position))) return std::string();
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  std::string bytes;
  char buffer[4096];
  ULONG read = 0;
  // Reads 4096 bytes at a time until a read fails or gives nothing; a short read answered with
  // S_FALSE still succeeds, so its bytes are kept.
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) {
    bytes.append(buffer, read);
  }
  LARGE_INTEGER back{};
  back.QuadPart = static_cast<LONGLONG>(position.QuadPart);
  stream->Seek(back, STREAM_SEEK_SET, nullptr);
  return bytes;
}

// SHCreateMemStream copies the bytes, so the string need not outlive the stream.
ComPtr<IStream> StreamOf(const std::string& bytes) {
  return ComPtr<IStream>(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                           static_cast<UINT>(bytes.size())));
}

// HasCurrentHeader is asked before the first read, so an empty iterator gives no headers. A header
// whose GetCurrentHeader fails is still added, with whatever TakeText makes of it; the walk stops
// when MoveNext fails or reports no next.
std::vector<Header> ReadHeaders(ICoreWebView2HttpHeadersCollectionIterator* iterator) {
  std::vector<Header> headers;
  if (iterator == nullptr) return headers;
  BOOL has = FALSE;
  while (SUCCEEDED(iterator->get_HasCurrentHeader(&has)) && has) {
    LPWSTR name = nullptr;
    LPWSTR value = nullptr;
    const HRESULT got = iterator->GetCurrentHeader(&name, &value);
    headers.push_back({TakeText(got, name), TakeText(got, value)});
    if (FAILED(iterator->MoveNext(&has)) || !has) break;
  }
  return headers;
}

// --- Iterator -------------------------------------------------------------------------------

HRESULT HeaderIterator::GetCurrentHeader(LPWSTR* name, LPWSTR* value) {
  if (!TheEngine().Enter("HeaderIterator.GetCurrentHeader")) return RPC_E_WRONG_THREAD;
  if (name == nullptr || value == nullptr) return E_POINTER;
  // After MoveNext has reported no next, at_ equals the size and the call answers
  // ERROR_INVALID_INDEX. If the name cannot be given out, the value is not tried.
  if (at_ >= headers_.size()) return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
  const HRESULT named = GiveOutText(headers_[at_].name, name);
  if (FAILED(named)) return named;
  return GiveOutText(headers_[at_].value, value);
}

HRESULT HeaderIterator::get_HasCurrentHeader(BOOL* hasCurrent) {
  if (!TheEngine().Enter("HeaderIterator.get_HasCurrentHeader")) return RPC_E_WRONG_THREAD;
  if (hasCurrent == nullptr) return E_POINTER;
  *hasCurrent = at_ < headers_.size();
  return S_OK;
}

HRESULT HeaderIterator::MoveNext(BOOL* hasNext) {
  if (!TheEngine().Enter("HeaderIterator.MoveNext")) return RPC_E_WRONG_THREAD;
  if (hasNext == nullptr) return E_POINTER;
  // at_ stops at the size: with two headers MoveNext reports TRUE (at 1), then FALSE (at 2), then
  // FALSE again without moving.
  if (at_ < headers_.size()) ++at_;
  *hasNext = at_ < headers_.size();
  return S_OK;
}

// --- Header lists ---------------------------------------------------------------------------

std::vector<Header> HeaderList::Named(const std::string& name) const {
  // Copies of every header whose name matches, in list order; an empty result means none.
  std::vector<Header> named;
  for (const Header& header : headers_) {
    if (SameName(header.name, name)) named.push_back(header);
  }
  return named;
}

// Overwrites the value of the first match, keeping its place and its name as first spelled, and
// drops every later match. [A:1, a:2, B:3] with Set("a", "9") becomes [A:9, B:3]; with no match
// the header goes to the end.
void HeaderList::Set(const std::string& name, const std::string& value) {
  const auto first = std::find_if(headers_.begin(), headers_.end(), [&](const Header& header) {
    return SameName(header.name, name);
  });
  if (first == headers_.end()) {
    headers_.push_back({name, value});
    return;
  }
  first->value = value;
  // The address test spares first: erase_if moves only elements after the first one removed, and
  // every match removed comes after first, so its address holds while the predicate runs.
  std::erase_if(headers_, [&](const Header& header) {
    return &header != &*first && SameName(header.name, name);
  });
}

// Keeps any headers of the same name, so a response can carry repeats such as two Set-Cookie
// lines.
void HeaderList::Append(const std::string& name, const std::string& value) {
  headers_.push_back({name, value});
}

void HeaderList::Remove(const std::string& name) {
  // Drops every header of that name, in any case; no match leaves the list as it was.
  std::erase_if(headers_, [&](const Header& header) { return SameName(header.name, name); });
}

HRESULT RequestHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
  // Names are converted before Enter so the record line names the header asked for, even when the
  // call is then refused.
  const std::string wanted = Utf8(name);
  if (!TheEngine().Enter("RequestHeaders.GetHeader " + wanted)) return RPC_E_WRONG_THREAD;
  return GiveOutFirst(list_, wanted, value);
}

HRESULT RequestHeaders::GetHeaders(LPCWSTR name,
                                   ICoreWebView2HttpHeadersCollectionIterator** iterator) {
  const std::string wanted = Utf8(name);
  if (!TheEngine().Enter("RequestHeaders.GetHeaders " + wanted)) return RPC_E_WRONG_THREAD;
  return GiveOutIterator(list_.Named(wanted), iterator);
}

HRESULT RequestHeaders::Contains(LPCWSTR name, BOOL* contains) {
  const std::string wanted = Utf8(name);
  if (!TheEngine().Enter("RequestHeaders.Contains " + wanted)) return RPC_E_WRONG_THREAD;
  if (contains == nullptr) return E_POINTER;
  *contains = !list_.Named(wanted).empty();
  return S_OK;
}

HRESULT RequestHeaders::SetHeader(LPCWSTR name, LPCWSTR value) {
  const std::string key = Utf8(name);
  const std::string text = Utf8(value);
  if (!TheEngine().Enter("RequestHeaders.SetHeader " + key + ": " + Brief(text)))
    return RPC_E_WRONG_THREAD;
  // The empty-name check comes after Enter, so a SetHeader refused for its name still shows in the
  // record.
  if (key.empty()) return E_INVALIDARG;
  list_.Set(key, text);
  return S_OK;
}

HRESULT RequestHeaders::RemoveHeader(LPCWSTR name) {
  const std::string key = Utf8(name);
  if (!TheEngine().Enter("RequestHeaders.RemoveHeader " + key)) return RPC_E_WRONG_THREAD;
  // Removing a header that is not there still answers S_OK.
  list_.Remove(key);
  return S_OK;
}

HRESULT RequestHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) {
  if (!TheEngine().Enter("RequestHeaders.GetIterator")) return RPC_E_WRONG_THREAD;
  // The iterator copies the whole list as it stands, in order.
  return GiveOutIterator(list_.All(), iterator);
}

HRESULT ResponseHeaders::AppendHeader(LPCWSTR name, LPCWSTR value) {
  const std::string key = Utf8(name);
  const std::string text = Utf8(value);
  if (!TheEngine().Enter("ResponseHeaders.AppendHeader " + key + ": " + Brief(text)))
    return RPC_E_WRONG_THREAD;
  if (key.empty()) return E_INVALIDARG;
  // Appends even when the name is already there, where RequestHeaders::SetHeader replaces.
  list_.Append(key, text);
  return S_OK;
}

HRESULT ResponseHeaders::Contains(LPCWSTR name, BOOL* contains) {
  const std::string wanted = Utf8(name);
  if (!TheEngine().Enter("ResponseHeaders.Contains " + wanted)) return RPC_E_WRONG_THREAD;
  if (contains == nullptr) return E_POINTER;
  *contains = !list_.Named(wanted).empty();
  return S_OK;
}

HRESULT ResponseHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
  const std::string wanted = Utf8(name);
  if (!TheEngine().Enter("ResponseHeaders.GetHeader " + wanted)) return RPC_E_WRONG_THREAD;
  return GiveOutFirst(list_, wanted, value);
}

HRESULT ResponseHeaders::GetHeaders(LPCWSTR name,
                                    ICoreWebView2HttpHeadersCollectionIterator** iterator) {
  const std::string wanted = Utf8(name);
  if (!TheEngine().Enter("ResponseHeaders.GetHeaders " + wanted)) return RPC_E_WRONG_THREAD;
  return GiveOutIterator(list_.Named(wanted), iterator);
}

HRESULT ResponseHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) {
  if (!TheEngine().Enter("ResponseHeaders.GetIterator")) return RPC_E_WRONG_THREAD;
  return GiveOutIterator(list_.All(), iterator);
}

// --- Request --------------------------------------------------------------------------------

WebResourceRequest::WebResourceRequest(std::string uri, std::string method, ComPtr<IStream> content,
                                       std::vector<Header> headers)
    : uri_(std::move(uri)),
      method_(std::move(method)),
      content_(std::move(content)),
      headers_(Make<RequestHeaders>(std::move(headers))) {}

HRESULT WebResourceRequest::get_Uri(LPWSTR* uri) {
  if (!TheEngine().Enter("Request.get_Uri")) return RPC_E_WRONG_THREAD;
  return GiveOutText(uri_, uri);
}

HRESULT WebResourceRequest::put_Uri(LPCWSTR uri) {
  const std::string text = Utf8(uri);
  if (!TheEngine().Enter("Request.put_Uri " + Brief(text))) return RPC_E_WRONG_THREAD;
  // The whole URI is kept even though the record holds only Brief of it; Uri() gives the new value
  // afterwards.
  uri_ = text;
  return S_OK;
}

HRESULT WebResourceRequest::get_Method(LPWSTR* method) {
  if (!TheEngine().Enter("Request.get_Method")) return RPC_E_WRONG_THREAD;
  return GiveOutText(method_, method);
}

HRESULT WebResourceRequest::put_Method(LPCWSTR method) {
  const std::string text = Utf8(method);
  if (!TheEngine().Enter("Request.put_Method " + text)) return RPC_E_WRONG_THREAD;
  method_ = text;
  return S_OK;
}

HRESULT WebResourceRequest::get_Content(IStream** content) {
  if (!TheEngine().Enter("Request.get_Content")) return RPC_E_WRONG_THREAD;
  return GiveOut(content_.get(), content);
}

HRESULT WebResourceRequest::put_Content(IStream* content) {
  if (!TheEngine().Enter("Request.put_Content")) return RPC_E_WRONG_THREAD;
  // Holds the host's stream itself, not a copy; Body() reads it later from its start and puts its
  // position back.
  content_ = Share(content);
  return S_OK;
}

HRESULT WebResourceRequest::get_Headers(ICoreWebView2HttpRequestHeaders** headers) {
  if (!TheEngine().Enter("Request.get_Headers")) return RPC_E_WRONG_THREAD;
  // Gives out the one RequestHeaders object made by the constructor, so what the host changes
  // through it shows in HeadersNow().
  return GiveOut(headers_.get(), headers);
}

// --- Response -------------------------------------------------------------------------------

WebResourceResponse::WebResourceResponse(ComPtr<IStream> content, int status, std::string reason,
                                         std::vector<Header> headers)
    : content_(std::move(content)),
      status_(status),
      reason_(std::move(reason)),
      headers_(Make<ResponseHeaders>(std::move(headers))) {}

// Reads the fields directly, without Enter, so reading back adds nothing to the record. hasContent
// tells a null stream from an empty one, which both give an empty body.
Response WebResourceResponse::Read() const {
  Response read;
  read.status = status_;
  read.reason = reason_;
  read.headers = headers_->All();
  read.hasContent = content_ != nullptr;
  read.body = ReadStream(content_.get());
  return read;
}

HRESULT WebResourceResponse::get_Content(IStream** content) {
  if (!TheEngine().Enter("Response.get_Content")) return RPC_E_WRONG_THREAD;
  return GiveOut(content_.get(), content);
}

HRESULT WebResourceResponse::put_Content(IStream* content) {
  if (!TheEngine().Enter("Response.put_Content")) return RPC_E_WRONG_THREAD;
  content_ = Share(content);
  return S_OK;
}

HRESULT WebResourceResponse::get_Headers(ICoreWebView2HttpResponseHeaders** headers) {
  if (!TheEngine().Enter("Response.get_Headers")) return RPC_E_WRONG_THREAD;
  return GiveOut(headers_.get(), headers);
}

HRESULT WebResourceResponse::get_StatusCode(int* status) {
  if (!TheEngine().Enter("Response.get_StatusCode")) return RPC_E_WRONG_THREAD;
  if (status == nullptr) return E_POINTER;
  *status = status_;
  return S_OK;
}

HRESULT WebResourceResponse::put_StatusCode(int status) {
  if (!TheEngine().Enter("Response.put_StatusCode " + std::to_string(status)))
    return RPC_E_WRONG_THREAD;
  // Any int is kept as the status; no range is checked.
  status_ = status;
  return S_OK;
}

HRESULT WebResourceResponse::get_ReasonPhrase(LPWSTR* reason) {
  if (!TheEngine().Enter("Response.get_ReasonPhrase")) return RPC_E_WRONG_THREAD;
  return GiveOutText(reason_, reason);
}

HRESULT WebResourceResponse::put_ReasonPhrase(LPCWSTR reason) {
  const std::string text = Utf8(reason);
  if (!TheEngine().Enter("Response.put_ReasonPhrase " + text)) return RPC_E_WRONG_THREAD;
  reason_ = text;
  return S_OK;
}

Response ReadResponse(ICoreWebView2WebResourceResponse* response) {
  // The engine's own response is read through Read(); any other is read through its interface, as
  // the host's object reports it. A null response gives a default Response: status 0, no headers,
  // hasContent false.
  if (auto* ours = Ours<WebResourceResponse>(response)) return ours->Read();
  Response read;
  if (response == nullptr) return read;
  response->get_StatusCode(&read.status);
  read.reason = ReadText([&](LPWSTR* out) { return response->get_ReasonPhrase(out); });
  ICoreWebView2HttpResponseHeaders* headers = nullptr;
  if (SUCCEEDED(response->get_Headers(&headers)) && headers != nullptr) {
    const ComPtr<ICoreWebView2HttpResponseHeaders> held(headers);
    ICoreWebView2HttpHeadersCollectionIterator* iterator = nullptr;
    if (SUCCEEDED(held->GetIterator(&iterator))) {
      const ComPtr<ICoreWebView2HttpHeadersCollectionIterator> walked(iterator);
      read.headers = ReadHeaders(walked.get());
    }
  }
  IStream* content = nullptr;
  // hasContent is set only when get_Content succeeds with a stream, as Read() does for the
  // engine's own responses.
  if (SUCCEEDED(response->get_Content(&content)) && content != nullptr) {
    const ComPtr<IStream> held(content);
    read.hasContent = true;
    read.body = ReadStream(held.get());
  }
  return read;
}

}  // namespace tavrin::standin
