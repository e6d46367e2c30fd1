// Printing goes through the program's own print flow: window.print, Ctrl+P
// and the browser's print preview are redirected or blocked, and the save and
// open-file shortcuts are swallowed.
(() => {
  if (window._mivoraPrintBlockAdded) return;
  window._mivoraPrintBlockAdded = true;

  const requestSystemPrint = () => {
    if (window.chrome && window.chrome.webview) {
      window.chrome.webview.postMessage('requestPrint');
    }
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
