// The controller: the web view's place in the host's window, a child window
// of its parent as the runtime makes one, gone on Close.
#pragma once

#include <windows.h>
// After windows.h:
#include <WebView2.h>

#include "com_object.h"
#include "event_handlers.h"
#include "standin_control.h"

namespace tavrin::standin {

class Environment;
class WebView;

// Holds the environment, its web view, the state tests read and the handlers the host added.
class Controller final : public ComObject<ICoreWebView2Controller4> {
 public:
  // withWebView says whether the controller comes with a web view.
  Controller(ComPtr<Environment> environment, HWND parent, bool withWebView);
  ~Controller() override;
  // The engine's Controllers() copies this for each adopted controller, so a test sees the state
  // as it was when it asked.
  const ControllerState& State() const { return state_; }
  WebView* View() const { return view_.get(); }
  const EventHandlers& Events() const { return events_; }
  // Its window went away with the parent's.
  void WindowGone() { state_.window = nullptr; }

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  // Each add_ method hands back a token that the matching remove_ method takes to drop that
  // handler again.
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(
      ICoreWebView2ZoomFactorChangedEventHandler* handler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(
      ICoreWebView2MoveFocusRequestedEventHandler* handler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                         EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                          EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE
  add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                            EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  // After Close, calls go through Enter, which may refuse them and give back the answer to return.
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override;
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override;
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* allow) override;
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override;

 private:
  // Notes the call; false when it may not go on (another thread, or closed:
  // answer holds what to return then).
  bool Enter(const std::string& call, HRESULT& answer);
  // One helper serves every add_ method whatever the handler interface, keyed by the event's name.
  template <class Handler>
  HRESULT Add(const char* event, Handler* handler, EventRegistrationToken* token);
  // Drops the handler registered under token for the named event.
  HRESULT Remove(const char* event, EventRegistrationToken token);

  // Keeps the environment alive as long as the controller is.
  ComPtr<Environment> environment_;
  ComPtr<WebView> view_;
  // What State() hands out; WindowGone clears only its window.
  ControllerState state_;
  // The handlers added through the add_ methods; their names are read through Events().
  EventHandlers events_;
};

}  // namespace tavrin::standin
