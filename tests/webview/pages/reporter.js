// Added to every document by the web view tests: each frame says what it sees
// through window.chrome.webview, and the page does what its fragment asks.
(() => {
  const bridge = window.chrome && window.chrome.webview;
  const post = (text) => bridge && bridge.postMessage(text);
  const top = window === window.top;
  post(`frame ${top ? 'top' : 'sub'} ${location.href} bridge=${!!bridge}` +
       ` loader=${!!window._mivoraLoaderAdded} print=${!!window._mivoraPrintBlockAdded}`);
  if (!top || !bridge) return;

  // Messages from the host come back twice: as a string and as an object.
  bridge.addEventListener('message', (e) => {
    post(`echo ${JSON.stringify(e.data)}`);
    bridge.postMessage({ echo: e.data });
  });

  const whenReady = (fn) => {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', fn);
    else fn();
  };
  const add = (tag, src) => whenReady(() => {
    const element = document.createElement(tag);
    element.src = src;
    document.body.appendChild(element);
  });
  const fragment = location.hash.slice(1);
  if (fragment === 'frames') {
    add('iframe', 'https://learn.mivora.example/content/lesson/index.html?in=frame');
    add('img', 'https://files.unpinned.example/content/lesson/diagram.svg?in=unpinned');
    whenReady(() => window.print());
  } else if (fragment === 'unpinned-frame') {
    add('iframe', 'https://files.unpinned.example/content/lesson/index.html?in=frame');
  } else if (fragment === 'media') {
    navigator.mediaDevices.getUserMedia({ video: true })
      .then(() => post('media allowed'), (err) => post(`media ${err.name}`));
  }
})();
