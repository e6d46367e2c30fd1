// window.chrome.webview in a frame, before any script of its page runs: the
// extension calls this function with `send`, its way to the host (a no-op in
// frames whose messages never reach the host). postMessage sends strings as
// they are and anything else as JSON; "message" events carry the JSON the
// host posts to the main frame.
(send) => {
  if (window.chrome && window.chrome.webview) return;
  const events = new EventTarget();

  const webview = {};
  const method = (name, fn) =>
    Object.defineProperty(webview, name, { value: fn, enumerable: true });
  method('postMessage', (message) => {
    if (typeof message === 'string') {
      send(message);
      return;
    }
    const json = JSON.stringify(message);
    if (json === undefined) throw new TypeError('The message cannot be converted to JSON.');
    send(json);
  });
  method('addEventListener', (type, listener, options) =>
    events.addEventListener(type, listener, options));
  method('removeEventListener', (type, listener, options) =>
    events.removeEventListener(type, listener, options));
  // The host's way in (main frame only).
  Object.defineProperty(webview, '_mivoraReceive', {
    value: (data) => events.dispatchEvent(new MessageEvent('message', { data })),
  });
  Object.freeze(webview);

  const chrome = window.chrome || {};
  Object.defineProperty(chrome, 'webview', { value: webview, enumerable: true });
  if (window.chrome !== chrome) {
    Object.defineProperty(window, 'chrome', { value: chrome, enumerable: true });
  }
}
