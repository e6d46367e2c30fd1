// The events a test raises on the current web view: each handler the host
// added gets them now, synchronously, as the runtime calls them from the
// message loop.
#include "engine.h"
#include "event_args.h"
#include "frame.h"
#include "web_view.h"

namespace tavrin::standin {

namespace {

// Raises event on view with fresh args; what the host did with them.
template <class Handler, class Args>
int RaiseOn(WebView& view, const char* event, Args* args) {
  // Raise's count of handlers called is returned. Each handler gets the view as sender, and the
  // reference captures are used only during this synchronous call.
  return view.Events().Raise<Handler>(event,
                                      [&](Handler* handler) { handler->Invoke(&view, args); });
}

}  // namespace

// With no view, a default Outcome comes back and no handler runs.
Outcome Engine::RaiseNavigationStarting(const NavigationStart& start) {
  if (!view_) return Outcome();
  ComPtr<NavigationStartingArgs> args = Make<NavigationStartingArgs>(start, NextNavigationId());
  // A nested frame's start goes to the FrameNavigationStarting handlers instead; either way it
  // takes a new navigation id.
  const int called = RaiseOn<ICoreWebView2NavigationStartingEventHandler>(
      *view_, start.nestedFrame ? "FrameNavigationStarting" : "NavigationStarting", args.get());
  return Track(std::move(args), called);
}

Outcome Engine::RaiseNavigationCompleted(bool success, COREWEBVIEW2_WEB_ERROR_STATUS error) {
  if (!view_) return Outcome();
  // Uses the current navigation_id_ to pair with the last started navigation; before any start
  // since Reset it is 0.
  ComPtr<NavigationCompletedArgs> args =
      Make<NavigationCompletedArgs>(success, error, navigation_id_);
  const int called = RaiseOn<ICoreWebView2NavigationCompletedEventHandler>(
      *view_, "NavigationCompleted", args.get());
  return Track(std::move(args), called);
}

Outcome Engine::RaiseContentLoading(bool errorPage) {
  if (!view_) return Outcome();
  // Pairs with the last started navigation in the same way.
  ComPtr<ContentLoadingArgs> args = Make<ContentLoadingArgs>(errorPage, navigation_id_);
  const int called =
      RaiseOn<ICoreWebView2ContentLoadingEventHandler>(*view_, "ContentLoading", args.get());
  return Track(std::move(args), called);
}

Outcome Engine::RaiseWebMessage(const std::string& source, const std::string& json) {
  if (!view_) return Outcome();
  // The message reaches only the web view's handlers, as the main frame's.
  ComPtr<WebMessageArgs> args = Make<WebMessageArgs>(source, json);
  const int called = RaiseOn<ICoreWebView2WebMessageReceivedEventHandler>(
      *view_, "WebMessageReceived", args.get());
  return Track(std::move(args), called);
}

int Engine::RaiseFrameCreated(const std::string& name) {
  if (!view_) return -1;
  // The frame is added to the view's list before handlers run, so they already find it there.
  ComPtr<Frame> frame = Make<Frame>(name);
  ComPtr<FrameCreatedArgs> args = Make<FrameCreatedArgs>(Share<ICoreWebView2Frame>(frame.get()));
  std::vector<ComPtr<Frame>>& frames = view_->Frames();
  frames.push_back(std::move(frame));
  const int called =
      RaiseOn<ICoreWebView2FrameCreatedEventHandler>(*view_, "FrameCreated", args.get());
  // The outcome is dropped but still uses a ticket, keeping the args alive.
  Track(std::move(args), called);
  // The frame's index in the view's list, which RaiseFrameWebMessage takes; the first frame is 0,
  // and -1 means there was no view.
  return static_cast<int>(frames.size()) - 1;
}

// Only the frame's own handlers hear it: the web view's WebMessageReceived
// is the main frame's alone.
Outcome Engine::RaiseFrameWebMessage(int frame, const std::string& source,
                                     const std::string& json) {
  // An index outside the view's frames gives an empty Outcome and raises nothing.
  if (!view_ || frame < 0 || frame >= static_cast<int>(view_->Frames().size())) return Outcome();
  Frame& target = *view_->Frames()[static_cast<std::size_t>(frame)];
  ComPtr<WebMessageArgs> args = Make<WebMessageArgs>(source, json);
  const int called = target.Events().Raise<ICoreWebView2FrameWebMessageReceivedEventHandler>(
      "WebMessageReceived", [&](ICoreWebView2FrameWebMessageReceivedEventHandler* handler) {
        // The sender is the frame rather than the web view.
        handler->Invoke(&target, args.get());
      });
  return Track(std::move(args), called);
}

Outcome Engine::RaiseNewWindowRequested(const std::string& uri, bool userInitiated) {
  if (!view_) return Outcome();
  // userInitiated is passed through to the arguments the handlers see.
  ComPtr<NewWindowArgs> args = Make<NewWindowArgs>(uri, userInitiated);
  const int called = RaiseOn<ICoreWebView2NewWindowRequestedEventHandler>(
      *view_, "NewWindowRequested", args.get());
  return Track(std::move(args), called);
}

Outcome Engine::RaisePermissionRequested(const std::string& uri, COREWEBVIEW2_PERMISSION_KIND kind,
                                         bool userInitiated) {
  if (!view_) return Outcome();
  ComPtr<PermissionArgs> args = Make<PermissionArgs>(uri, kind, userInitiated);
  const int called = RaiseOn<ICoreWebView2PermissionRequestedEventHandler>(
      *view_, "PermissionRequested", args.get());
  return Track(std::move(args), called);
}

Outcome Engine::RaiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                                   COREWEBVIEW2_PROCESS_FAILED_REASON reason, int exitCode) {
  if (!view_) return Outcome();
  // exitCode is carried to the handlers with the kind and the reason.
  ComPtr<ProcessFailedArgs> args = Make<ProcessFailedArgs>(kind, reason, exitCode);
  const int called =
      RaiseOn<ICoreWebView2ProcessFailedEventHandler>(*view_, "ProcessFailed", args.get());
  return Track(std::move(args), called);
}

Outcome Engine::RaiseWebResourceRequested(const ResourceRequest& request) {
  if (!view_) return Outcome();
  // The request as the test described it, handed to the WebResourceRequested handlers.
  ComPtr<WebResourceRequestedArgs> args = Make<WebResourceRequestedArgs>(request);
  const int called = RaiseOn<ICoreWebView2WebResourceRequestedEventHandler>(
      *view_, "WebResourceRequested", args.get());
  return Track(std::move(args), called);
}

Outcome Engine::RaiseDownloadStarting(const std::string& uri) {
  if (!view_) return Outcome();
  // Handlers read the download's uri from these arguments.
  ComPtr<DownloadStartingArgs> args = Make<DownloadStartingArgs>(uri);
  const int called =
      RaiseOn<ICoreWebView2DownloadStartingEventHandler>(*view_, "DownloadStarting", args.get());
  return Track(std::move(args), called);
}

}  // namespace tavrin::standin
