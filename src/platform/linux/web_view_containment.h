// What keeps a web view's pages contained on the engine's side. The request
// policy runs in the web process, on every request the engine hands to its
// hook (src/player/web_extension/); what the hook never sees is switched off
// here or held by the engine's own rules, and nothing is ever downloaded.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace tavrin::platform::WebView {

// Web security stays on: frames of other origins cannot script each other and
// web pages cannot read local files. Pages still read every web origin (see
// AllowCrossOriginReads). The engine features whose requests would bypass the
// request policy are switched off. False when the engine lacks one of those
// switches: then no page may load.
bool ApplyContainmentSettings(WebKitSettings* settings);

// No CORS check for any http or https resource: pages read other web origins
// as freely as with web security off, without the rest of what that removes.
void AllowCrossOriginReads(WebKitWebView* view);

// Compiles content-blocker rules into a filter kept under folder. done gets
// the filter (null on failure) on the main loop, unless cancellable was
// cancelled first.
void CompileContentRules(const std::string& folder, const std::string& rules,
                         GCancellable* cancellable,
                         std::function<void(WebKitUserContentFilter*)> done);

// Cancels every download of the context before it writes a byte.
void RefuseDownloads(WebKitWebContext* context);

// A document the engine would parse as XML (XML, XHTML, SVG and every other
// "+xml" type). Its parser loads external entities and the documents of its
// style sheet transforms synchronously, following their redirects without
// the request policy, so such a document is never shown as a page or in a
// frame. Pictures are not documents: an SVG image still shows.
bool IsXmlDocument(WebKitURIResponse* response);

// A response that asks to be saved as a file ("Content-Disposition:
// attachment").
bool IsAttachment(WebKitURIResponse* response);

}  // namespace tavrin::platform::WebView
