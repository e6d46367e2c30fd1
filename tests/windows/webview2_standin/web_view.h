// The web view: one object answering ICoreWebView2 up to ICoreWebView2_22,
// which keeps what the host asks of it (navigations, scripts, messages,
// filters, print jobs) and the handlers of each of its events, and which
// the test raises events on.
#pragma once

#include <windows.h>
// After windows.h:
#include <WebView2.h>

#include <optional>
#include <string>
#include <vector>

#include "com_object.h"
#include "cookies.h"
#include "event_handlers.h"
#include "frame.h"
#include "settings.h"

namespace tavrin::standin {

// Only declared here: this header needs Environment just by pointer, through ComPtr and a raw
// pointer, so its full definition is not required.
class Environment;

// ICoreWebView2_22 derives in a chain from ICoreWebView2 through each numbered interface, so one
// object with one vtable serves a host that uses any of them; final means no subclass can change
// those slots.
class WebView final : public ComObject<ICoreWebView2_22> {
 public:
  // explicit keeps a bare ComPtr<Environment> from turning into a WebView through an implicit
  // conversion.
  explicit WebView(ComPtr<Environment> environment);
  // The test reads the registered handlers through this to raise events on them; the reference is
  // const, so handlers cannot be added or removed by this path.
  const EventHandlers& Events() const { return events_; }
  // Dereferences settings_ with no null check, so it may be called only while settings_ holds an
  // object.
  const Settings& SettingsObject() const { return *settings_; }
  // Returns the environment without taking a reference of its own; the pointer stays good only as
  // long as this view keeps environment_.
  Environment* Owner() const { return environment_.get(); }
  // Its controller closed it: every call fails from now on.
  void Closed() { closed_ = true; }
  // The frames FrameCreated announced, in order.
  std::vector<ComPtr<Frame>>& Frames() { return frames_; }

  // Each ICoreWebView2 method is marked override, so a signature that differs from the one in
  // WebView2.h stops the build instead of quietly adding a new method.
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
  HRESULT STDMETHODCALLTYPE Reload() override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) override;
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* id) override;
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) override;
  HRESULT STDMETHODCALLTYPE GoBack() override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  // The plain filter calls take no source kinds; AddFilter and RemoveFilter take kinds as
  // std::optional, so a filter that names no kinds can be kept apart from one that does.
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE
  RemoveWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE
  NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* request) override;
  HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) override;
  HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager** manager) override;
  HRESULT STDMETHODCALLTYPE Print(ICoreWebView2PrintSettings* settings,
                                  ICoreWebView2PrintCompletedHandler* handler) override;
  // These carry the COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS flags that the two plain filter
  // calls lack.
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override;
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override;

  // Every event up to ICoreWebView2_22.
  // clang-format off
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* t) override { return Add("NavigationStarting", h, t); }
  // Each add_ and remove_ pair passes the same literal event name to Add and Remove, and that
  // string is the key the two share, so renaming it on one side alone makes remove_ look under a
  // name its handler was never stored under.
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken t) override { return Remove("NavigationStarting", t); }
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* h, EventRegistrationToken* t) override { return Add("ContentLoading", h, t); }
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken t) override { return Remove("ContentLoading", t); }
  HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* h, EventRegistrationToken* t) override { return Add("SourceChanged", h, t); }
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken t) override { return Remove("SourceChanged", t); }
  HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* h, EventRegistrationToken* t) override { return Add("HistoryChanged", h, t); }
  HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken t) override { return Remove("HistoryChanged", t); }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h, EventRegistrationToken* t) override { return Add("NavigationCompleted", h, t); }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken t) override { return Remove("NavigationCompleted", t); }
  // The frame navigation events reuse the NavigationStarting handler type, so the string, not the
  // handler's type, keeps these handlers apart from those of NavigationStarting.
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* t) override { return Add("FrameNavigationStarting", h, t); }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken t) override { return Remove("FrameNavigationStarting", t); }
  // Likewise this shares NavigationCompleted's handler type and is told apart by its name alone.
  HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h, EventRegistrationToken* t) override { return Add("FrameNavigationCompleted", h, t); }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken t) override { return Remove("FrameNavigationCompleted", t); }
  HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* h, EventRegistrationToken* t) override { return Add("ScriptDialogOpening", h, t); }
  HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken t) override { return Remove("ScriptDialogOpening", t); }
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* h, EventRegistrationToken* t) override { return Add("PermissionRequested", h, t); }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken t) override { return Remove("PermissionRequested", t); }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h, EventRegistrationToken* t) override { return Add("ProcessFailed", h, t); }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken t) override { return Remove("ProcessFailed", t); }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h, EventRegistrationToken* t) override { return Add("WebMessageReceived", h, t); }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken t) override { return Remove("WebMessageReceived", t); }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h, EventRegistrationToken* t) override { return Add("NewWindowRequested", h, t); }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken t) override { return Remove("NewWindowRequested", t); }
  HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* h, EventRegistrationToken* t) override { return Add("DocumentTitleChanged", h, t); }
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken t) override { return Remove("DocumentTitleChanged", t); }
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler* h, EventRegistrationToken* t) override { return Add("ContainsFullScreenElementChanged", h, t); }
  HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken t) override { return Remove("ContainsFullScreenElementChanged", t); }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* t) override { return Add("WebResourceRequested", h, t); }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken t) override { return Remove("WebResourceRequested", t); }
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* h, EventRegistrationToken* t) override { return Add("WindowCloseRequested", h, t); }
  HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken t) override { return Remove("WindowCloseRequested", t); }
  HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(ICoreWebView2WebResourceResponseReceivedEventHandler* h, EventRegistrationToken* t) override { return Add("WebResourceResponseReceived", h, t); }
  HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken t) override { return Remove("WebResourceResponseReceived", t); }
  HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler* h, EventRegistrationToken* t) override { return Add("DOMContentLoaded", h, t); }
  HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken t) override { return Remove("DOMContentLoaded", t); }
  HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* h, EventRegistrationToken* t) override { return Add("FrameCreated", h, t); }
  HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken t) override { return Remove("FrameCreated", t); }
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* h, EventRegistrationToken* t) override { return Add("DownloadStarting", h, t); }
  HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken t) override { return Remove("DownloadStarting", t); }
  HRESULT STDMETHODCALLTYPE add_ClientCertificateRequested(ICoreWebView2ClientCertificateRequestedEventHandler* h, EventRegistrationToken* t) override { return Add("ClientCertificateRequested", h, t); }
  HRESULT STDMETHODCALLTYPE remove_ClientCertificateRequested(EventRegistrationToken t) override { return Remove("ClientCertificateRequested", t); }
  HRESULT STDMETHODCALLTYPE add_IsMutedChanged(ICoreWebView2IsMutedChangedEventHandler* h, EventRegistrationToken* t) override { return Add("IsMutedChanged", h, t); }
  HRESULT STDMETHODCALLTYPE remove_IsMutedChanged(EventRegistrationToken t) override { return Remove("IsMutedChanged", t); }
  HRESULT STDMETHODCALLTYPE add_IsDocumentPlayingAudioChanged(ICoreWebView2IsDocumentPlayingAudioChangedEventHandler* h, EventRegistrationToken* t) override { return Add("IsDocumentPlayingAudioChanged", h, t); }
  HRESULT STDMETHODCALLTYPE remove_IsDocumentPlayingAudioChanged(EventRegistrationToken t) override { return Remove("IsDocumentPlayingAudioChanged", t); }
  HRESULT STDMETHODCALLTYPE add_IsDefaultDownloadDialogOpenChanged(ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler* h, EventRegistrationToken* t) override { return Add("IsDefaultDownloadDialogOpenChanged", h, t); }
  HRESULT STDMETHODCALLTYPE remove_IsDefaultDownloadDialogOpenChanged(EventRegistrationToken t) override { return Remove("IsDefaultDownloadDialogOpenChanged", t); }
  HRESULT STDMETHODCALLTYPE add_BasicAuthenticationRequested(ICoreWebView2BasicAuthenticationRequestedEventHandler* h, EventRegistrationToken* t) override { return Add("BasicAuthenticationRequested", h, t); }
  HRESULT STDMETHODCALLTYPE remove_BasicAuthenticationRequested(EventRegistrationToken t) override { return Remove("BasicAuthenticationRequested", t); }
  HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(ICoreWebView2ContextMenuRequestedEventHandler* h, EventRegistrationToken* t) override { return Add("ContextMenuRequested", h, t); }
  HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(EventRegistrationToken t) override { return Remove("ContextMenuRequested", t); }
  HRESULT STDMETHODCALLTYPE add_StatusBarTextChanged(ICoreWebView2StatusBarTextChangedEventHandler* h, EventRegistrationToken* t) override { return Add("StatusBarTextChanged", h, t); }
  HRESULT STDMETHODCALLTYPE remove_StatusBarTextChanged(EventRegistrationToken t) override { return Remove("StatusBarTextChanged", t); }
  HRESULT STDMETHODCALLTYPE add_ServerCertificateErrorDetected(ICoreWebView2ServerCertificateErrorDetectedEventHandler* h, EventRegistrationToken* t) override { return Add("ServerCertificateErrorDetected", h, t); }
  HRESULT STDMETHODCALLTYPE remove_ServerCertificateErrorDetected(EventRegistrationToken t) override { return Remove("ServerCertificateErrorDetected", t); }
  HRESULT STDMETHODCALLTYPE add_FaviconChanged(ICoreWebView2FaviconChangedEventHandler* h, EventRegistrationToken* t) override { return Add("FaviconChanged", h, t); }
  HRESULT STDMETHODCALLTYPE remove_FaviconChanged(EventRegistrationToken t) override { return Remove("FaviconChanged", t); }
  HRESULT STDMETHODCALLTYPE add_LaunchingExternalUriScheme(ICoreWebView2LaunchingExternalUriSchemeEventHandler* h, EventRegistrationToken* t) override { return Add("LaunchingExternalUriScheme", h, t); }
  HRESULT STDMETHODCALLTYPE remove_LaunchingExternalUriScheme(EventRegistrationToken t) override { return Remove("LaunchingExternalUriScheme", t); }
  // clang-format on

 private:
  // Notes the call; false when it may not go on (another thread, or closed:
  // answer holds what to return then).
  bool Enter(const std::string& call, HRESULT& answer) const;
  // A template over the handler type lets every typed handler interface share one registration
  // path; token is an out parameter, filled so the caller can later pass it to Remove.
  template <class Handler>
  HRESULT Add(const char* event, Handler* handler, EventRegistrationToken* token);
  // Takes only the event name and the token, because the caller no longer passes the handler; the
  // name must be the same one that was given to Add.
  HRESULT Remove(const char* event, EventRegistrationToken token);
  // std::optional lets one helper serve both the plain and the source-kinds filter calls, the
  // empty value standing for a filter that names no source kinds.
  HRESULT AddFilter(const std::string& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                    std::optional<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> kinds);
  HRESULT RemoveFilter(const std::string& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                       std::optional<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> kinds);

  // Keeps the environment for as long as this view holds it; Owner hands out its raw pointer.
  ComPtr<Environment> environment_;
  // Backs SettingsObject, which dereferences it unchecked.
  ComPtr<Settings> settings_;
  ComPtr<CookieManager> cookies_;
  // Exposed read-only by Events(); the add_ and remove_ methods go through Add and Remove, which
  // take the event name as their key.
  EventHandlers events_;
  std::vector<ComPtr<Frame>> frames_;
  // Starts false, and Closed() only ever sets it to true; no member declared here clears it, so a
  // closed view stays closed.
  bool closed_ = false;
};

}  // namespace tavrin::standin
