// The web view's settings: every property the SDK has, each put_ kept in
// order, each get_ answering what was put or the runtime's default.
#pragma once

#include <windows.h>
// After windows.h:
#include <WebView2.h>

#include <map>
#include <string>
#include <vector>

#include "com_object.h"

namespace tavrin::standin {

// Serves ICoreWebView2Settings9. The BOOL properties share flags_ through GetFlag and PutFlag,
// while the user agent and the hidden PDF toolbar items have their own fields and out-of-line
// accessors. Every accepted put_ of any kind is appended to puts_.
class Settings final : public ComObject<ICoreWebView2Settings9> {
 public:
  // "Name=value" of each put_, in order.
  const std::vector<std::string>& Puts() const { return puts_; }

  // clang-format off
  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* v) override { return GetFlag("IsScriptEnabled", v); }
  // Each flag's key is its property name without get_ or put_, so a test finds a put of this one
  // as "IsScriptEnabled=1" or "IsScriptEnabled=0".
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL v) override { return PutFlag("IsScriptEnabled", v); }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* v) override { return GetFlag("IsWebMessageEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override { return PutFlag("IsWebMessageEnabled", v); }
  HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* v) override { return GetFlag("AreDefaultScriptDialogsEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL v) override { return PutFlag("AreDefaultScriptDialogsEnabled", v); }
  HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* v) override { return GetFlag("IsStatusBarEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override { return PutFlag("IsStatusBarEnabled", v); }
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* v) override { return GetFlag("AreDevToolsEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override { return PutFlag("AreDevToolsEnabled", v); }
  HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* v) override { return GetFlag("AreDefaultContextMenusEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL v) override { return PutFlag("AreDefaultContextMenusEnabled", v); }
  HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* v) override { return GetFlag("AreHostObjectsAllowed", v); }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL v) override { return PutFlag("AreHostObjectsAllowed", v); }
  HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* v) override { return GetFlag("IsZoomControlEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override { return PutFlag("IsZoomControlEnabled", v); }
  HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* v) override { return GetFlag("IsBuiltInErrorPageEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL v) override { return PutFlag("IsBuiltInErrorPageEnabled", v); }
  // Answers user_agent_, which each accepted put replaces whole.
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* v) override;
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR v) override;
  HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* v) override { return GetFlag("AreBrowserAcceleratorKeysEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL v) override { return PutFlag("AreBrowserAcceleratorKeysEnabled", v); }
  HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL* v) override { return GetFlag("IsPasswordAutosaveEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL v) override { return PutFlag("IsPasswordAutosaveEnabled", v); }
  HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL* v) override { return GetFlag("IsGeneralAutofillEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL v) override { return PutFlag("IsGeneralAutofillEnabled", v); }
  HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL* v) override { return GetFlag("IsPinchZoomEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL v) override { return PutFlag("IsPinchZoomEnabled", v); }
  HRESULT STDMETHODCALLTYPE get_IsSwipeNavigationEnabled(BOOL* v) override { return GetFlag("IsSwipeNavigationEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL v) override { return PutFlag("IsSwipeNavigationEnabled", v); }
  // Kept in its own field rather than in flags_, since it is an enumeration and not a BOOL.
  HRESULT STDMETHODCALLTYPE get_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS* v) override;
  HRESULT STDMETHODCALLTYPE put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS v) override;
  HRESULT STDMETHODCALLTYPE get_IsReputationCheckingRequired(BOOL* v) override { return GetFlag("IsReputationCheckingRequired", v); }
  HRESULT STDMETHODCALLTYPE put_IsReputationCheckingRequired(BOOL v) override { return PutFlag("IsReputationCheckingRequired", v); }
  // The one flag that reads FALSE until it is put on, by the rule in GetFlag.
  HRESULT STDMETHODCALLTYPE get_IsNonClientRegionSupportEnabled(BOOL* v) override { return GetFlag("IsNonClientRegionSupportEnabled", v); }
  HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL v) override { return PutFlag("IsNonClientRegionSupportEnabled", v); }
  // clang-format on

 private:
  // Answers the value last put, or else the default, and leaves flags_ untouched, so a get_ alone
  // never makes an entry.
  HRESULT GetFlag(const std::string& name, BOOL* value);
  // Stores TRUE or FALSE only after Put is accepted.
  HRESULT PutFlag(const std::string& name, BOOL value);
  // Notes put_name(value) as a call and in the puts.
  bool Put(const std::string& name, const std::string& value);

  // Holds only flags put at least once, each as exactly TRUE or FALSE; an absent name takes its
  // default in GetFlag.
  std::map<std::string, BOOL> flags_;
  // Answered by get_UserAgent until a put_ replaces it; puts of it are logged as UTF-8 text.
  std::string user_agent_ = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) StandIn";
  // Starts with no toolbar item hidden, which get_HiddenPdfToolbarItems answers until a put_.
  COREWEBVIEW2_PDF_TOOLBAR_ITEMS hidden_pdf_items_ = COREWEBVIEW2_PDF_TOOLBAR_ITEMS_NONE;
  // One "name=value" per accepted put_, repeats included: flags as "1" or "0", the toolbar items
  // as a decimal number and the agent as its text.
  std::vector<std::string> puts_;
};

}  // namespace tavrin::standin
