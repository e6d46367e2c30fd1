/*
 * Matches the cookies a test added against a request address and hands them to the host through
 * COM objects. GetCookies filters the engine's cookie knobs with CookieFor at call time, then
 * posts the completion to the message loop, where a CookieList is built from the copies found. The
 * list makes a fresh EngineCookie for each index asked. Every getter first records itself through
 * the engine's Enter and answers RPC_E_WRONG_THREAD when called from a thread other than the
 * owner.
 */
#include "cookies.h"

#include "common/text.h"
#include "engine.h"

namespace tavrin::standin {

namespace {

struct Address {
  std::string host;
  std::string path = "/";
};

Address AddressOf(const std::string& uri) {
  Address address;
  const std::size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return address;
  const std::size_t start = scheme + 3;
  const std::size_t end = uri.find_first_of("/?#", start);
  // When nothing ends the authority, substr with npos takes the rest of the uri.
  const std::string authority = uri.substr(start, end == std::string::npos ? end : end - start);
  address.host = AsciiLower(authority.substr(0, authority.find(':')));
  // An authority ending at '?' or '#' leaves the path at "/".
  if (end != std::string::npos && uri[end] == '/') {
    // If there is no '?' or '#', the length is npos minus end, and substr clamps it to the end of
    // the uri.
    address.path = uri.substr(end, uri.find_first_of("?#", end) - end);
  }
  return address;
}

}  // namespace

bool CookieFor(const Cookie& cookie, const std::string& uri) {
  const Address address = AddressOf(uri);
  std::string domain = AsciiLower(cookie.domain);
  // With the leading dot dropped, ".example.com" and "example.com" match the same hosts, including
  // the bare host.
  if (domain.starts_with('.')) domain.erase(0, 1);
  const bool in_domain =
      !domain.empty() && (address.host == domain || address.host.ends_with("." + domain));
  return in_domain && address.path.starts_with(cookie.path);
}

HRESULT EngineCookie::get_Name(LPWSTR* name) {
  if (!TheEngine().Enter("Cookie.get_Name")) return RPC_E_WRONG_THREAD;
  return GiveOutText(cookie_.name, name);
}

HRESULT EngineCookie::get_Value(LPWSTR* value) {
  if (!TheEngine().Enter("Cookie.get_Value")) return RPC_E_WRONG_THREAD;
  return GiveOutText(cookie_.value, value);
}

HRESULT EngineCookie::get_Domain(LPWSTR* domain) {
  if (!TheEngine().Enter("Cookie.get_Domain")) return RPC_E_WRONG_THREAD;
  return GiveOutText(cookie_.domain, domain);
}

HRESULT EngineCookie::get_Path(LPWSTR* path) {
  if (!TheEngine().Enter("Cookie.get_Path")) return RPC_E_WRONG_THREAD;
  return GiveOutText(cookie_.path, path);
}

HRESULT CookieList::get_Count(UINT32* count) {
  if (!TheEngine().Enter("CookieList.get_Count")) return RPC_E_WRONG_THREAD;
  // The call is already in the record when a null pointer is refused.
  if (count == nullptr) return E_POINTER;
  *count = static_cast<UINT32>(cookies_.size());
  return S_OK;
}

HRESULT CookieList::GetValueAtIndex(UINT32 index, ICoreWebView2Cookie** cookie) {
  if (!TheEngine().Enter("CookieList.GetValueAtIndex " + std::to_string(index))) {
    return RPC_E_WRONG_THREAD;
  }
  if (cookie == nullptr) return E_POINTER;
  if (index >= cookies_.size()) return E_INVALIDARG;
  // Each call makes a new EngineCookie copy of the stored cookie.
  return GiveOut(Make<EngineCookie>(cookies_[index]).get(), cookie);
}

HRESULT CookieManager::GetCookies(LPCWSTR uri, ICoreWebView2GetCookiesCompletedHandler* handler) {
  const std::string address = Utf8(uri);
  Engine& engine = TheEngine();
  if (!engine.Enter("CookieManager.GetCookies " + Brief(address))) return RPC_E_WRONG_THREAD;
  if (handler == nullptr) return E_POINTER;
  // Filtered now, so cookies added after this call do not reach the handler.
  std::vector<Cookie> found;
  for (const Cookie& cookie : engine.knobs().cookies) {
    if (CookieFor(cookie, address)) found.push_back(cookie);
  }
  // Keep holds the handler until the posted work runs. The completion is always S_OK, even with an
  // empty list.
  engine.Post([handler = Keep(handler), found = std::move(found)] {
    const ComPtr<CookieList> list = Make<CookieList>(found);
    handler->Invoke(S_OK, list.get());
  });
  return S_OK;
}

}  // namespace tavrin::standin
