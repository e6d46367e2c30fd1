// Added to every document by the web view tests: each frame says what it sees
// through window.chrome.webview, and the page does what its fragment asks.
// Only the page's own messages reach the host: a nested frame's report goes
// to the page, which passes it on.
(() => {
  const bridge = window.chrome && window.chrome.webview;
  const top = window === window.top;
  const post = (text) => {
    if (top) bridge && bridge.postMessage(text);
    else window.parent.postMessage(text, '*');
  };
  post(`frame ${top ? 'top' : 'sub'} ${location.href} bridge=${!!bridge}` +
       ` loader=${!!window._mivoraLoaderAdded} print=${!!window._mivoraPrintBlockAdded}`);
  if (!top || !bridge) return;
  window.addEventListener('message', (e) => {
    if (typeof e.data === 'string' && e.data.startsWith('frame sub ')) post(e.data);
  });

  // Messages from the host come back twice: as a string and as an object;
  // {click: id} clicks that element.
  bridge.addEventListener('message', (e) => {
    if (e.data && e.data.click) {
      document.getElementById(e.data.click).click();
      return;
    }
    post(`echo ${JSON.stringify(e.data)}`);
    bridge.postMessage({ echo: e.data });
  });

  const whenReady = (fn) => {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', fn);
    else fn();
  };
  // The window's offline page says so, with its texts.
  whenReady(() => {
    const offline = document.getElementById('mivora-offline');
    if (offline) {
      const texts = [...offline.querySelectorAll('p, button')].map((e) => e.textContent);
      post(`offline page ${texts.join(' | ')}`);
    }
  });
  const add = (tag, src, onDone) => whenReady(() => {
    const element = document.createElement(tag);
    if (onDone) {
      element.onload = () => onDone('loaded');
      element.onerror = () => onDone('failed');
    }
    element.src = src;
    document.body.appendChild(element);
  });
  const fragment = location.hash.slice(1);
  if (fragment === 'frames') {
    add('iframe', 'https://learn.mivora.example/content/lesson/index.html?in=frame');
    // Said once the answer is in, so a test can count the request.
    add('img', 'https://files.unpinned.example/content/lesson/diagram.svg?in=unpinned',
        (outcome) => post(`picture ${outcome}`));
    whenReady(() => window.print());
  } else if (fragment === 'unpinned-frame') {
    add('iframe', 'https://files.unpinned.example/content/lesson/index.html?in=frame');
  } else if (fragment === 'media') {
    navigator.mediaDevices.getUserMedia({ video: true })
      .then(() => post('media allowed'), (err) => post(`media ${err.name}`));
  }
})();
