/*
 * Implements the Settings members that take more than one line. Each put_ goes through Put, which
 * passes "Settings.put_<name> <value>" to the engine and appends "name=value" to puts_ only when
 * the call is accepted. A refused put_ or get_ returns RPC_E_WRONG_THREAD with nothing stored.
 */
#include "settings.h"

#include "engine.h"

namespace tavrin::standin {

bool Settings::Put(const std::string& name, const std::string& value) {
  if (!TheEngine().Enter("Settings.put_" + name + " " + value)) return false;
  puts_.push_back(name + "=" + value);
  return true;
}

HRESULT Settings::GetFlag(const std::string& name, BOOL* value) {
  if (!TheEngine().Enter("Settings.get_" + name)) return RPC_E_WRONG_THREAD;
  if (value == nullptr) return E_POINTER;
  const auto found = flags_.find(name);
  // Every feature is on until put off, but the one for custom title bars.
  *value = found != flags_.end() ? found->second : name != "IsNonClientRegionSupportEnabled";
  return S_OK;
}

// Any nonzero value is normalized: a put of 5 is noted as "1" and stored as TRUE.
HRESULT Settings::PutFlag(const std::string& name, BOOL value) {
  if (!Put(name, value ? "1" : "0")) return RPC_E_WRONG_THREAD;
  flags_[name] = value ? TRUE : FALSE;
  return S_OK;
}

HRESULT Settings::get_UserAgent(LPWSTR* value) {
  if (!TheEngine().Enter("Settings.get_UserAgent")) return RPC_E_WRONG_THREAD;
  return GiveOutText(user_agent_, value);
}

// Stores the text only after Put is accepted, so a refused put leaves the previous agent in place.
HRESULT Settings::put_UserAgent(LPCWSTR value) {
  if (!Put("UserAgent", Utf8(value))) return RPC_E_WRONG_THREAD;
  user_agent_ = Utf8(value);
  return S_OK;
}

HRESULT Settings::get_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS* value) {
  if (!TheEngine().Enter("Settings.get_HiddenPdfToolbarItems")) return RPC_E_WRONG_THREAD;
  if (value == nullptr) return E_POINTER;
  *value = hidden_pdf_items_;
  return S_OK;
}

HRESULT Settings::put_HiddenPdfToolbarItems(COREWEBVIEW2_PDF_TOOLBAR_ITEMS value) {
  // Logged by its numeric value.
  if (!Put("HiddenPdfToolbarItems", std::to_string(value))) return RPC_E_WRONG_THREAD;
  hidden_pdf_items_ = value;
  return S_OK;
}

}  // namespace tavrin::standin
