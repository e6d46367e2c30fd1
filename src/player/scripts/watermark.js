// Watermark over PDF content. The program puts the escaped watermark text in
// place of the placeholder literal below; a page that removes the watermark
// gets it back at its next DOM change.
(() => {
  if (window._mivoraWatermarkAdded) return;
  window._mivoraWatermarkAdded = true;

  const WATERMARK_ID = 'mivora-watermark';
  const watermarkText = '__MIVORA_WATERMARK_TEXT__';

  const addWatermark = () => {
    if (document.getElementById(WATERMARK_ID)) return;
    const parent = document.body || document.documentElement;
    if (!parent) return;
    const mark = document.createElement('div');
    mark.id = WATERMARK_ID;
    mark.textContent = watermarkText;
    mark.style.cssText =
      'position:fixed;top:0;left:0;width:100%;height:100%;pointer-events:none;' +
      'z-index:2147483646;opacity:0.15;display:flex;align-items:center;' +
      'justify-content:center;font-size:3vw;color:red;transform:rotate(-30deg);' +
      'font-family:Arial,sans-serif;font-weight:bold;';
    parent.appendChild(mark);
  };

  const observe = () => {
    new MutationObserver(() => {
      if (document.body && !document.getElementById(WATERMARK_ID)) addWatermark();
    }).observe(document.documentElement, { childList: true, subtree: true });
  };

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', addWatermark);
  } else {
    addWatermark();
  }

  if (document.documentElement) {
    observe();
  } else {
    document.addEventListener('DOMContentLoaded', observe);
  }
})();
