// The print settings the environment makes: every property the SDK has,
// each put_ kept in order, each get_ answering what was put or the
// runtime's default.
#pragma once

#include <windows.h>
// After windows.h:
#include <WebView2.h>

#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "com_object.h"
#include "engine.h"

namespace tavrin::standin {

// Serves ICoreWebView2PrintSettings2 to the host. Numeric, flag and enumeration properties share
// one map of doubles through Get and Put, and text properties share a map of strings through
// GetText and PutText. Every accepted put_ of either kind is appended to puts_ for the test.
class PrintSettings final : public ComObject<ICoreWebView2PrintSettings2> {
 public:
  // "Name=value" of each put_, in order.
  const std::vector<std::string>& Puts() const { return puts_; }
  // Gives the test the last printer name put, or an empty string when none was put, without noting
  // a call as get_PrinterName would.
  std::string PrinterName() const {
    const auto found = texts_.find("PrinterName");
    return found != texts_.end() ? found->second : std::string();
  }

  // clang-format off
  HRESULT STDMETHODCALLTYPE get_Orientation(COREWEBVIEW2_PRINT_ORIENTATION* v) override { return Get("Orientation", v); }
  // Enumerations and BOOL flags are kept as doubles, like the numbers: one put as 2 reads back as
  // 2, and one never put reads as DefaultNumber's 0.
  HRESULT STDMETHODCALLTYPE put_Orientation(COREWEBVIEW2_PRINT_ORIENTATION v) override { return Put("Orientation", v); }
  HRESULT STDMETHODCALLTYPE get_ScaleFactor(double* v) override { return Get("ScaleFactor", v); }
  HRESULT STDMETHODCALLTYPE put_ScaleFactor(double v) override { return Put("ScaleFactor", v); }
  HRESULT STDMETHODCALLTYPE get_PageWidth(double* v) override { return Get("PageWidth", v); }
  HRESULT STDMETHODCALLTYPE put_PageWidth(double v) override { return Put("PageWidth", v); }
  HRESULT STDMETHODCALLTYPE get_PageHeight(double* v) override { return Get("PageHeight", v); }
  HRESULT STDMETHODCALLTYPE put_PageHeight(double v) override { return Put("PageHeight", v); }
  HRESULT STDMETHODCALLTYPE get_MarginTop(double* v) override { return Get("MarginTop", v); }
  HRESULT STDMETHODCALLTYPE put_MarginTop(double v) override { return Put("MarginTop", v); }
  HRESULT STDMETHODCALLTYPE get_MarginBottom(double* v) override { return Get("MarginBottom", v); }
  HRESULT STDMETHODCALLTYPE put_MarginBottom(double v) override { return Put("MarginBottom", v); }
  HRESULT STDMETHODCALLTYPE get_MarginLeft(double* v) override { return Get("MarginLeft", v); }
  HRESULT STDMETHODCALLTYPE put_MarginLeft(double v) override { return Put("MarginLeft", v); }
  HRESULT STDMETHODCALLTYPE get_MarginRight(double* v) override { return Get("MarginRight", v); }
  HRESULT STDMETHODCALLTYPE put_MarginRight(double v) override { return Put("MarginRight", v); }
  HRESULT STDMETHODCALLTYPE get_ShouldPrintBackgrounds(BOOL* v) override { return Get("ShouldPrintBackgrounds", v); }
  HRESULT STDMETHODCALLTYPE put_ShouldPrintBackgrounds(BOOL v) override { return Put("ShouldPrintBackgrounds", v); }
  HRESULT STDMETHODCALLTYPE get_ShouldPrintSelectionOnly(BOOL* v) override { return Get("ShouldPrintSelectionOnly", v); }
  HRESULT STDMETHODCALLTYPE put_ShouldPrintSelectionOnly(BOOL v) override { return Put("ShouldPrintSelectionOnly", v); }
  HRESULT STDMETHODCALLTYPE get_ShouldPrintHeaderAndFooter(BOOL* v) override { return Get("ShouldPrintHeaderAndFooter", v); }
  HRESULT STDMETHODCALLTYPE put_ShouldPrintHeaderAndFooter(BOOL v) override { return Put("ShouldPrintHeaderAndFooter", v); }
  // Text properties never reach numbers_; one never put reads back as an empty string.
  HRESULT STDMETHODCALLTYPE get_HeaderTitle(LPWSTR* v) override { return GetText("HeaderTitle", v); }
  HRESULT STDMETHODCALLTYPE put_HeaderTitle(LPCWSTR v) override { return PutText("HeaderTitle", v); }
  HRESULT STDMETHODCALLTYPE get_FooterUri(LPWSTR* v) override { return GetText("FooterUri", v); }
  HRESULT STDMETHODCALLTYPE put_FooterUri(LPCWSTR v) override { return PutText("FooterUri", v); }
  HRESULT STDMETHODCALLTYPE get_PageRanges(LPWSTR* v) override { return GetText("PageRanges", v); }
  HRESULT STDMETHODCALLTYPE put_PageRanges(LPCWSTR v) override { return PutText("PageRanges", v); }
  HRESULT STDMETHODCALLTYPE get_PagesPerSide(INT32* v) override { return Get("PagesPerSide", v); }
  HRESULT STDMETHODCALLTYPE put_PagesPerSide(INT32 v) override { return Put("PagesPerSide", v); }
  HRESULT STDMETHODCALLTYPE get_Copies(INT32* v) override { return Get("Copies", v); }
  HRESULT STDMETHODCALLTYPE put_Copies(INT32 v) override { return Put("Copies", v); }
  HRESULT STDMETHODCALLTYPE get_Collation(COREWEBVIEW2_PRINT_COLLATION* v) override { return Get("Collation", v); }
  HRESULT STDMETHODCALLTYPE put_Collation(COREWEBVIEW2_PRINT_COLLATION v) override { return Put("Collation", v); }
  HRESULT STDMETHODCALLTYPE get_ColorMode(COREWEBVIEW2_PRINT_COLOR_MODE* v) override { return Get("ColorMode", v); }
  HRESULT STDMETHODCALLTYPE put_ColorMode(COREWEBVIEW2_PRINT_COLOR_MODE v) override { return Put("ColorMode", v); }
  HRESULT STDMETHODCALLTYPE get_Duplex(COREWEBVIEW2_PRINT_DUPLEX* v) override { return Get("Duplex", v); }
  HRESULT STDMETHODCALLTYPE put_Duplex(COREWEBVIEW2_PRINT_DUPLEX v) override { return Put("Duplex", v); }
  HRESULT STDMETHODCALLTYPE get_MediaSize(COREWEBVIEW2_PRINT_MEDIA_SIZE* v) override { return Get("MediaSize", v); }
  HRESULT STDMETHODCALLTYPE put_MediaSize(COREWEBVIEW2_PRINT_MEDIA_SIZE v) override { return Put("MediaSize", v); }
  HRESULT STDMETHODCALLTYPE get_PrinterName(LPWSTR* v) override { return GetText("PrinterName", v); }
  HRESULT STDMETHODCALLTYPE put_PrinterName(LPCWSTR v) override { return PutText("PrinterName", v); }
  // clang-format on

 private:
  template <class Value>
  HRESULT Get(const std::string& name, Value* value);
  template <class Value>
  HRESULT Put(const std::string& name, Value value);
  // Defined in print_settings.cpp; a property with no entry in numbers_ falls back to it on every
  // get_.
  static double DefaultNumber(const std::string& name);
  HRESULT GetText(const std::string& name, LPWSTR* value);
  HRESULT PutText(const std::string& name, LPCWSTR value);

  // Holds only properties put at least once, keyed by the name without get_ or put_. A later put_
  // of the same name overwrites the value, while puts_ keeps both.
  std::map<std::string, double> numbers_;
  std::map<std::string, std::string> texts_;
  // Grows by one for every put_ the engine accepts, repeats included, and is never cleared here.
  std::vector<std::string> puts_;
};

template <class Value>
HRESULT PrintSettings::Get(const std::string& name, Value* value) {
  // Enter runs before the null check, so a get_ with a null pointer is still noted as a call
  // before it fails with E_POINTER.
  if (!TheEngine().Enter("PrintSettings.get_" + name)) return RPC_E_WRONG_THREAD;
  if (value == nullptr) return E_POINTER;
  const auto found = numbers_.find(name);
  // With nothing put, get_Copies reads DefaultNumber("Copies") = 1, and get_MarginLeft reads 0.4
  // from the "Margin" prefix.
  const double number = found != numbers_.end() ? found->second : DefaultNumber(name);
  // Doubles pass through unchanged. Integers, BOOLs and enumerations go through long long, which
  // drops any fraction, though values put through the typed put_ methods are already whole.
  if constexpr (std::is_floating_point_v<Value>) {
    *value = number;
  } else {
    *value = static_cast<Value>(static_cast<long long>(number));
  }
  return S_OK;
}

template <class Value>
HRESULT PrintSettings::Put(const std::string& name, Value value) {
  // The text is built before Enter because the noted call carries it. Default stream formatting
  // keeps six significant digits, so put_ScaleFactor(1.25) is logged as "ScaleFactor=1.25", while
  // 1.0/3 is logged as 0.333333 yet stored in full.
  std::ostringstream text;
  text << static_cast<double>(value);
  // When the engine refuses, nothing is logged or stored, and the host sees RPC_E_WRONG_THREAD.
  if (!TheEngine().Enter("PrintSettings.put_" + name + " " + text.str())) {
    return RPC_E_WRONG_THREAD;
  }
  puts_.push_back(name + "=" + text.str());
  numbers_[name] = static_cast<double>(value);
  return S_OK;
}

}  // namespace tavrin::standin
