#include "print_settings.h"

#include "engine.h"

namespace tavrin::standin {

// The runtime's defaults: a portrait letter page with its usual margins, one
// copy; enumerations at their default (0); flags off.
double PrintSettings::DefaultNumber(const std::string& name) {
  if (name == "ScaleFactor" || name == "PagesPerSide" || name == "Copies") return 1;
  if (name == "PageWidth") return 8.5;
  if (name == "PageHeight") return 11;
  if (name.starts_with("Margin")) return 0.4;
  return 0;
}

HRESULT PrintSettings::GetText(const std::string& name, LPWSTR* value) {
  if (!TheEngine().Enter("PrintSettings.get_" + name)) return RPC_E_WRONG_THREAD;
  const auto found = texts_.find(name);
  return GiveOutText(found != texts_.end() ? found->second : std::string(), value);
}

HRESULT PrintSettings::PutText(const std::string& name, LPCWSTR value) {
  const std::string text = Utf8(value);
  if (!TheEngine().Enter("PrintSettings.put_" + name + " " + text)) return RPC_E_WRONG_THREAD;
  puts_.push_back(name + "=" + text);
  texts_[name] = text;
  return S_OK;
}

}  // namespace tavrin::standin
