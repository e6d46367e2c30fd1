// Web resource requests and responses with their headers, as the
// environment makes them and as the events hand them to the host.
#pragma once

#include <windows.h>
// After windows.h:
#include <WebView2.h>

#include <string>
#include <vector>

#include "com_object.h"
#include "standin_control.h"

namespace tavrin::standin {

// "Name: value" lines (CRLF or LF), as the environment's Create* calls take
// them.
std::vector<Header> ParseHeaderLines(const std::string& text);
// The whole of stream from its start (its position is kept); empty for none.
std::string ReadStream(IStream* stream);
// A stream holding bytes.
ComPtr<IStream> StreamOf(const std::string& bytes);
// Every header an iterator of the host's object gives.
std::vector<Header> ReadHeaders(ICoreWebView2HttpHeadersCollectionIterator* iterator);

class HeaderIterator final : public ComObject<ICoreWebView2HttpHeadersCollectionIterator> {
 public:
  explicit HeaderIterator(std::vector<Header> headers) : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* hasCurrent) override;
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* hasNext) override;

 private:
  std::vector<Header> headers_;
  std::size_t at_ = 0;
};

// The headers of a request or a response: names without regard to case, in
// the order they came.
class HeaderList {
 public:
  explicit HeaderList(std::vector<Header> headers) : headers_(std::move(headers)) {}
  const std::vector<Header>& All() const { return headers_; }
  std::vector<Header> Named(const std::string& name) const;
  void Set(const std::string& name, const std::string& value);
  void Append(const std::string& name, const std::string& value);
  void Remove(const std::string& name);

 private:
  std::vector<Header> headers_;
};

class RequestHeaders final : public ComObject<ICoreWebView2HttpRequestHeaders> {
 public:
  explicit RequestHeaders(std::vector<Header> headers) : list_(std::move(headers)) {}
  const std::vector<Header>& All() const { return list_.All(); }

  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE
  GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iterator) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override;
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE
  GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override;

 private:
  HeaderList list_;
};

class ResponseHeaders final : public ComObject<ICoreWebView2HttpResponseHeaders> {
 public:
  explicit ResponseHeaders(std::vector<Header> headers) : list_(std::move(headers)) {}
  const std::vector<Header>& All() const { return list_.All(); }

  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override;
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE
  GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iterator) override;
  HRESULT STDMETHODCALLTYPE
  GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override;

 private:
  HeaderList list_;
};

class WebResourceRequest final : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  WebResourceRequest(std::string uri, std::string method, ComPtr<IStream> content,
                     std::vector<Header> headers);
  const std::string& Uri() const { return uri_; }
  const std::string& Method() const { return method_; }
  const std::vector<Header>& HeadersNow() const { return headers_->All(); }
  std::string Body() const { return ReadStream(content_.get()); }

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override;
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) override;
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override;

 private:
  std::string uri_;
  std::string method_;
  ComPtr<IStream> content_;
  ComPtr<RequestHeaders> headers_;
};

class WebResourceResponse final : public ComObject<ICoreWebView2WebResourceResponse> {
 public:
  WebResourceResponse(ComPtr<IStream> content, int status, std::string reason,
                      std::vector<Header> headers);
  // Everything it holds now.
  Response Read() const;

  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override;
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override;
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override;
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override;

 private:
  ComPtr<IStream> content_;
  int status_;
  std::string reason_;
  ComPtr<ResponseHeaders> headers_;
};

// A response the host made itself, read through its interface.
Response ReadResponse(ICoreWebView2WebResourceResponse* response);

}  // namespace tavrin::standin
