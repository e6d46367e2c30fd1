// The engine objects of one start-up attempt: a web context of the host's own
// (its data folder, web processes and extension), the content rules, the
// view's settings and the view in its parent container.
#include <cerrno>

#include "platform/linux/web_view_containment.h"
#include "platform/linux/web_view_sanitizer_workaround.h"
#include "platform/linux/web_view_webkit.h"

namespace tavrin::platform::WebView::webkit {

namespace {

// The compiled content rules, in the host's data folder.
constexpr char kContentRulesFolder[] = "ContentRules";

// WebSockets and pings bypass the request policy's hook: the engine's own
// rules decide them, in place before any page loads.
void CompileRules(HostState& state, const std::string& folder) {
  state.rulesCompilation = g_cancellable_new();
  HostState* target = &state;
  CompileContentRules(folder + "/" + kContentRulesFolder, state.host.Pages().contentRules,
                      state.rulesCompilation, [target](WebKitUserContentFilter* filter) {
                        if (filter == nullptr || target->content == nullptr) {
                          target->host.AttemptCompleted(kFailed, "CreateEnvironmentCallback");
                          return;
                        }
                        webkit_user_content_manager_add_filter(target->content, filter);
                        target->host.AttemptCompleted(0, "Complete");
                      });
}

// Pages of the platform read other web origins freely, play media without a
// gesture and may use camera and microphone; nothing else is loosened. Null
// when the engine lacks a containment switch.
WebKitSettings* PageSettings() {
  WebKitSettings* settings = webkit_settings_new();
  if (!ApplyContainmentSettings(settings)) {
    g_object_unref(settings);
    return nullptr;
  }
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_webrtc(settings, TRUE);
  // window.open reaches the new-window handler, which keeps it in this view.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  return settings;
}

}  // namespace

EngineStep StartEngine(HostState& state, const std::string& folder) {
  EngineStep step{0, "CreateEnvironmentCall"};
  step.code = state.folderLock.Acquire(folder);
  if (step.code != 0) return step;
  // Without the extension no request would be policed: no browser then.
  if (!ExtensionPresent(state.extensionFolder)) {
    step.code = FailureFromErrno(ENOENT);
    return step;
  }

  sanitizer_workaround::PreloadRuntimesForWebProcesses();
  const std::string cache = folder + "/Cache";
  state.dataManager = webkit_website_data_manager_new(
      "base-data-directory", folder.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  state.context = webkit_web_context_new_with_website_data_manager(state.dataManager);
  OpenExtensionChannel(state);
  RefuseDownloads(state.context);

  step.stage = "CreateControllerCall";
  state.content = webkit_user_content_manager_new();
  CompileRules(state, folder);

  WebKitSettings* settings = PageSettings();
  if (settings == nullptr) {
    step.code = kFailed;
    return step;
  }
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  if (state.startDataFollows) {
    state.warmUpView = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state.context, "user-content-manager",
                     state.content, "settings", settings, "website-policies", policies, nullptr));
    g_object_ref_sink(state.warmUpView);
    state.view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", state.warmUpView, "user-content-manager",
                     state.content, "settings", settings, "website-policies", policies, nullptr));
  } else {
    state.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state.context,
                                              "user-content-manager", state.content, "settings",
                                              settings, "website-policies", policies, nullptr));
  }
  g_object_unref(settings);
  g_object_unref(policies);
  g_object_ref_sink(state.view);
  AllowCrossOriginReads(state.view);

  const GdkRGBA background = {0x12 / 255.0, 0x12 / 255.0, 0x12 / 255.0, 1.0};
  webkit_web_view_set_background_color(state.view, &background);
  ConnectViewSignals(state);
  ListenToPageMessages(state);

  GtkWidget* parent = state.parent;
  if (GTK_IS_OVERLAY(parent)) {
    gtk_overlay_add_overlay(GTK_OVERLAY(parent), GTK_WIDGET(state.view));
  } else if (GTK_IS_BIN(parent) && gtk_bin_get_child(GTK_BIN(parent)) != nullptr) {
    step.code = kInvalidArgument;
    return step;
  } else {
    gtk_container_add(GTK_CONTAINER(parent), GTK_WIDGET(state.view));
  }
  // Shown once the host is up. No page yet: the engine starts a web process with the first load,
  // whose extension has its policy from the start data before any request. A prepared host
  // starts it now with an empty document, which requests nothing.
  if (state.warmUpView != nullptr) webkit_web_view_load_uri(state.warmUpView, "about:blank");
  step.stage.clear();
  return step;
}

void ReleaseEngine(HostState& state) {
  for (const guint id : state.pendingSources) g_source_remove(id);
  state.pendingSources.clear();
  if (state.rulesCompilation != nullptr) {
    g_cancellable_cancel(state.rulesCompilation);
    g_object_unref(state.rulesCompilation);
    state.rulesCompilation = nullptr;
  }
  if (state.view != nullptr) {
    g_signal_handlers_disconnect_by_data(state.view, &state);
    gtk_widget_destroy(GTK_WIDGET(state.view));
    g_object_unref(state.view);
    state.view = nullptr;
  }
  if (state.warmUpView != nullptr) {
    g_object_unref(state.warmUpView);
    state.warmUpView = nullptr;
  }
  state.startDataFollows = false;
  if (state.content != nullptr) {
    g_signal_handlers_disconnect_by_data(state.content, &state);
    g_object_unref(state.content);
    state.content = nullptr;
  }
  if (state.context != nullptr) {
    g_signal_handlers_disconnect_by_data(state.context, &state);
    g_object_unref(state.context);
    state.context = nullptr;
  }
  if (state.dataManager != nullptr) {
    g_object_unref(state.dataManager);
    state.dataManager = nullptr;
  }
}

}  // namespace tavrin::platform::WebView::webkit
