// The engine's cookie store as the host reads it: the cookies a test put in
// it, given out by address as the runtime gives them (later, from the
// message loop).
#pragma once

#include <windows.h>
// After windows.h:
#include <WebView2.h>

#include <string>
#include <vector>

#include "com_object.h"
#include "standin_control.h"

namespace tavrin::standin {

// Whether cookie goes with a request for uri (its host in the cookie's
// domain, its path below the cookie's).
bool CookieFor(const Cookie& cookie, const std::string& uri);

class EngineCookie final : public ComObject<ICoreWebView2Cookie> {
 public:
  explicit EngineCookie(Cookie cookie) : cookie_(std::move(cookie)) {}

  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_Value(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_Domain(LPWSTR* domain) override;
  HRESULT STDMETHODCALLTYPE get_Path(LPWSTR* path) override;

 private:
  Cookie cookie_;
};

class CookieList final : public ComObject<ICoreWebView2CookieList> {
 public:
  explicit CookieList(std::vector<Cookie> cookies) : cookies_(std::move(cookies)) {}

  HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) override;
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, ICoreWebView2Cookie** cookie) override;

 private:
  std::vector<Cookie> cookies_;
};

class CookieManager final : public ComObject<ICoreWebView2CookieManager> {
 public:
  HRESULT STDMETHODCALLTYPE GetCookies(LPCWSTR uri,
                                       ICoreWebView2GetCookiesCompletedHandler* handler) override;
};

}  // namespace tavrin::standin
