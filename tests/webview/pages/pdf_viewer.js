// Added to every document: in the engine's PDF viewer, once the document is
// shown, say what its first line reads, then print as its print button does.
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
  };
  check();
})();
