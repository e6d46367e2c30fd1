// Printing goes through the program's own print flow: window.print, Ctrl+P
// and the browser's print preview are redirected or blocked, and the save and
// open-file shortcuts are swallowed.
(() => {
  if (window._mivoraPrintBlockAdded) return;
  window._mivoraPrintBlockAdded = true;

  // The main frame's page reaches the program. A frame of the main frame's
  // own origin (the lesson in the player's embed page) asks through the main
  // frame's page, as it could itself; a frame of another origin cannot reach
  // it, and its own bridge leads nowhere.
  const bridge = () => {
    try {
      const top = window.top;
      if (top !== window && top.chrome && top.chrome.webview) return top.chrome.webview;
    } catch (err) {
      // Another origin.
    }
    return window.chrome && window.chrome.webview;
  };
  const requestSystemPrint = () => {
    const webview = bridge();
    if (webview) webview.postMessage('requestPrint');
  };

  window.print = requestSystemPrint;
  try {
    // Locked, so the page cannot put the browser's own print back. An
    // assignment is ignored rather than refused: the engine's PDF viewer
    // assigns window.print while it starts, and a throwing assignment would
    // stop it from showing the document at all.
    Object.defineProperty(window, 'print', {
      get: () => requestSystemPrint,
      set: () => {},
      configurable: false,
    });
  } catch (err) {
    // Already locked by an earlier run in this document.
  }

  const swallow = (e) => {
    e.preventDefault();
    e.stopImmediatePropagation();
  };

  document.addEventListener(
    'keydown',
    (e) => {
      if (!e.ctrlKey && !e.metaKey) return;
      if (e.key === 'p') {
        swallow(e);
        requestSystemPrint();
      } else if (e.key === 's' || (e.shiftKey && e.key === 'S') || e.key === 'o' || e.key === 'O') {
        swallow(e);
      }
    },
    true
  );

  window.addEventListener('beforeprint', (e) => e.preventDefault(), true);
})();
