// Added to every document: in the engine's PDF viewer, once the document is
// shown, say what its first line reads and print on the viewer's own (which
// the host must not take for the learner's), then print again on the
// learner's click, as its print button does.
(() => {
  if (location.protocol !== 'webkit-pdfjs-viewer:') return;
  const started = Date.now();
  const check = () => {
    const viewer = document.getElementById('viewer');
    const text = viewer ? viewer.innerText.trim() : '';
    if (text === '' && Date.now() - started < 10000) {
      setTimeout(check, 200);
      return;
    }
    window.chrome.webview.postMessage(`pdf viewer ${text.split('\n')[0]}`);
    window.print();
    window.addEventListener('click', () => window.print(), true);
    setTimeout(() => window.chrome.webview.postMessage('pdf viewer waits for a click'), 1500);
  };
  check();
})();
