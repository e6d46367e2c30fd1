// The environment: what CreateCoreWebView2EnvironmentWithOptions gives,
// maker of controllers, web resource requests and responses and print
// settings; its browser process ends when the test says so.
#pragma once

#include <windows.h>
// After windows.h:
#include <WebView2.h>

#include "com_object.h"
#include "event_handlers.h"

namespace tavrin::standin {

// The loader's call, completed later on the thread's message loop.
HRESULT CreateEnvironment(PCWSTR browserFolder, PCWSTR userDataFolder,
                          ICoreWebView2EnvironmentOptions* options,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

class Environment final : public ComObject<ICoreWebView2Environment6> {
 public:
  const EventHandlers& Events() const { return events_; }
  // The browser process ended: each BrowserProcessExited handler hears it.
  void BrowserExited(UINT32 processId);

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
  HRESULT STDMETHODCALLTYPE
  add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler* handler,
                                 EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE
  remove_NewBrowserVersionAvailable(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceRequest(LPCWSTR uri, LPCWSTR method, IStream* content, LPCWSTR headers,
                           ICoreWebView2WebResourceRequest** request) override;
  HRESULT STDMETHODCALLTYPE
  add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                           EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE CreatePrintSettings(ICoreWebView2PrintSettings** settings) override;

 private:
  EventHandlers events_;
};

}  // namespace tavrin::standin
