// A nested frame of the web view, as FrameCreated announces it: its own
// events, of which the test raises web messages.
#pragma once

#include <windows.h>
// After windows.h:
#include <WebView2.h>

#include <string>

#include "com_object.h"
#include "event_handlers.h"

namespace tavrin::standin {

// Serves ICoreWebView2Frame3 to the host. Every add_ and remove_ stores into or deletes from
// events_, so a test can see which handlers the host left and call them.
class Frame final : public ComObject<ICoreWebView2Frame3> {
 public:
  // The name is fixed here; no member shown changes it, and get_Name answers it.
  explicit Frame(std::string name) : name_(std::move(name)) {}
  // Read-only access is enough for a test to raise events, since EventHandlers::Raise and Names
  // are const.
  const EventHandlers& Events() const { return events_; }

  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override;
  HRESULT STDMETHODCALLTYPE add_NameChanged(ICoreWebView2FrameNameChangedEventHandler* handler,
                                            EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NameChanged(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_Destroyed(ICoreWebView2FrameDestroyedEventHandler* handler,
                                          EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_Destroyed(EventRegistrationToken token) override;
  // Answers FALSE for as long as the frame lives.
  HRESULT STDMETHODCALLTYPE IsDestroyed(BOOL* destroyed) override;
  HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(ICoreWebView2FrameNavigationStartingEventHandler* handler,
                         EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE
  add_ContentLoading(ICoreWebView2FrameContentLoadingEventHandler* handler,
                     EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE
  add_NavigationCompleted(ICoreWebView2FrameNavigationCompletedEventHandler* handler,
                          EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE
  add_DOMContentLoaded(ICoreWebView2FrameDOMContentLoadedEventHandler* handler,
                       EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) override;
  HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(ICoreWebView2FrameWebMessageReceivedEventHandler* handler,
                         EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE
  add_PermissionRequested(ICoreWebView2FramePermissionRequestedEventHandler* handler,
                          EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) override;

 private:
  // add_ and remove_ of event on this frame.
  template <class Handler>
  HRESULT Add(const char* event, Handler* handler, EventRegistrationToken* token);
  // Passes "Frame.remove_<event>" to the engine first, and touches events_ only when the engine
  // accepts it.
  HRESULT Remove(const char* event, EventRegistrationToken token);

  // Handed out by get_Name through GiveOutText.
  std::string name_;
  // One store for all eight events, keyed by event name. Its token counter starts at 1 and is
  // shared by all of them, so each token a frame hands out differs from every other it handed out,
  // whatever the event.
  EventHandlers events_;
};

}  // namespace tavrin::standin
