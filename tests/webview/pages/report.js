// Shared by the hostile test pages. report(text) reaches the test: straight
// from the top-level page, or, from a nested frame (whose own messages never
// reach the host), through frame_host.html. mark(kind) names a request after
// the page's variant (?v=...), so the servers' logs say who sent it.
const variant = new URLSearchParams(location.search).get('v') || 'top';
const nested = window !== window.top;
const report = (text) => {
  if (nested) {
    window.parent.postMessage(`report ${text}`, '*');
  } else {
    window.chrome.webview.postMessage(`report ${text}`);
  }
};
const mark = (kind) => `m=${kind}-${variant}`;
const redirectTo = (url) =>
  `https://learn.mivora.example/redirect?to=${encodeURIComponent(url)}`;
const thirdParty = (kind) => `https://files.unpinned.example/echo-headers?${mark(kind)}`;
// Settles with the outcome's name: "loaded" or "failed".
const outcome = (promise) => promise.then(() => 'loaded', () => 'failed');
const loadEvent = (element) => new Promise((resolve, reject) => {
  element.onload = resolve;
  element.onerror = reject;
});
const afterBody = (fn) => {
  if (document.body) fn();
  else document.addEventListener('DOMContentLoaded', fn);
};
