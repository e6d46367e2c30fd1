// window.chrome.webview in every frame, before any other script: postMessage
// to the host (strings as they are, anything else as JSON) and "message"
// events for the JSON the host posts to the page.
(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tavrinHost;
  if (!channel || (window.chrome && window.chrome.webview)) return;
  // Kept here, so a page replacing the engine's objects cannot redirect them.
  const send = channel.postMessage.bind(channel);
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
    send({ json });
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
})();
