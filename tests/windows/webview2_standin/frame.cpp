/*
 * Implements Frame's COM methods for its eight events, its name and its web-message posts. Each
 * add_ and remove_ pair forwards to the private Add or Remove with the event's name as the key
 * into events_, after handing the engine a text of the call. When the engine's Enter returns false
 * the method returns RPC_E_WRONG_THREAD and events_ is left as it was. Tests then read and raise
 * the held handlers through Events().
 */
#include "frame.h"

#include "engine.h"

namespace tavrin::standin {

// Defined here rather than in the header; the add_ methods below instantiate it in this file.
// Enter runs before the null check in EventHandlers::Add, so an add_ with a null handler is still
// noted as a call and then fails with E_INVALIDARG.
template <class Handler>
HRESULT Frame::Add(const char* event, Handler* handler, EventRegistrationToken* token) {
  // A null token is marked in the noted call: add_NameChanged with none gives
  // "Frame.add_NameChanged (no token)".
  const std::string call = std::string("Frame.add_") + event + (token ? "" : " (no token)");
  if (!TheEngine().Enter(call)) return RPC_E_WRONG_THREAD;
  return events_.Add(event, handler, token);
}

// Removing a token that matches nothing, or that was issued for another event, removes nothing and
// still returns S_OK.
HRESULT Frame::Remove(const char* event, EventRegistrationToken token) {
  if (!TheEngine().Enter(std::string("Frame.remove_") + event)) return RPC_E_WRONG_THREAD;
  return events_.Remove(event, token);
}

HRESULT Frame::get_Name(LPWSTR* name) {
  if (!TheEngine().Enter("Frame.get_Name")) return RPC_E_WRONG_THREAD;
  return GiveOutText(name_, name);
}

HRESULT Frame::add_NameChanged(ICoreWebView2FrameNameChangedEventHandler* handler,
                               EventRegistrationToken* token) {
  return Add("NameChanged", handler, token);
}

HRESULT Frame::remove_NameChanged(EventRegistrationToken token) {
  return Remove("NameChanged", token);
}

HRESULT Frame::add_Destroyed(ICoreWebView2FrameDestroyedEventHandler* handler,
                             EventRegistrationToken* token) {
  return Add("Destroyed", handler, token);
}

HRESULT Frame::remove_Destroyed(EventRegistrationToken token) {
  return Remove("Destroyed", token);
}

// Reports FALSE whatever Destroyed handlers are held. Enter runs before the null check, so a null
// out pointer is noted and then fails with E_POINTER.
HRESULT Frame::IsDestroyed(BOOL* destroyed) {
  if (!TheEngine().Enter("Frame.IsDestroyed")) return RPC_E_WRONG_THREAD;
  if (destroyed == nullptr) return E_POINTER;
  *destroyed = FALSE;
  return S_OK;
}

HRESULT Frame::add_NavigationStarting(ICoreWebView2FrameNavigationStartingEventHandler* handler,
                                      EventRegistrationToken* token) {
  return Add("NavigationStarting", handler, token);
}

HRESULT Frame::remove_NavigationStarting(EventRegistrationToken token) {
  return Remove("NavigationStarting", token);
}

HRESULT Frame::add_ContentLoading(ICoreWebView2FrameContentLoadingEventHandler* handler,
                                  EventRegistrationToken* token) {
  return Add("ContentLoading", handler, token);
}

HRESULT Frame::remove_ContentLoading(EventRegistrationToken token) {
  return Remove("ContentLoading", token);
}

HRESULT Frame::add_NavigationCompleted(ICoreWebView2FrameNavigationCompletedEventHandler* handler,
                                       EventRegistrationToken* token) {
  return Add("NavigationCompleted", handler, token);
}

HRESULT Frame::remove_NavigationCompleted(EventRegistrationToken token) {
  return Remove("NavigationCompleted", token);
}

HRESULT Frame::add_DOMContentLoaded(ICoreWebView2FrameDOMContentLoadedEventHandler* handler,
                                    EventRegistrationToken* token) {
  return Add("DOMContentLoaded", handler, token);
}

HRESULT Frame::remove_DOMContentLoaded(EventRegistrationToken token) {
  return Remove("DOMContentLoaded", token);
}

// Only notes the call, with a brief form of the message text; no handler is raised here and
// nothing is delivered.
HRESULT Frame::PostWebMessageAsJson(LPCWSTR json) {
  if (!TheEngine().Enter("Frame.PostWebMessageAsJson " + Brief(Utf8(json)))) {
    return RPC_E_WRONG_THREAD;
  }
  return S_OK;
}

HRESULT Frame::PostWebMessageAsString(LPCWSTR message) {
  if (!TheEngine().Enter("Frame.PostWebMessageAsString " + Brief(Utf8(message)))) {
    return RPC_E_WRONG_THREAD;
  }
  return S_OK;
}

HRESULT Frame::add_WebMessageReceived(ICoreWebView2FrameWebMessageReceivedEventHandler* handler,
                                      EventRegistrationToken* token) {
  return Add("WebMessageReceived", handler, token);
}

HRESULT Frame::remove_WebMessageReceived(EventRegistrationToken token) {
  return Remove("WebMessageReceived", token);
}

HRESULT Frame::add_PermissionRequested(ICoreWebView2FramePermissionRequestedEventHandler* handler,
                                       EventRegistrationToken* token) {
  return Add("PermissionRequested", handler, token);
}

HRESULT Frame::remove_PermissionRequested(EventRegistrationToken token) {
  return Remove("PermissionRequested", token);
}

}  // namespace tavrin::standin
