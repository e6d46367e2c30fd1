// Watermark over PDF content, in the top document only: it lies over the
// frames too, and one more in a frame would darken it. The program puts the
// escaped watermark text in place of the placeholder literal below; a page
// that removes the watermark, or the rule below, gets it back at its next DOM
// change. On screen the window draws the watermark itself, where no page
// style reaches it: this one shows in print only, so a printout carries it
// and the screen shows one.
(() => {
  if (window.top !== window) return;
  if (window._mivoraWatermarkAdded) return;
  window._mivoraWatermarkAdded = true;

  const WATERMARK_ID = 'mivora-watermark';
  const watermarkText = '__MIVORA_WATERMARK_TEXT__';

  const screenRule = document.createElement('style');
  screenRule.textContent = `@media screen{#${WATERMARK_ID}{display:none !important;}}`;
  const addScreenRule = () => {
    const parent = document.head || document.documentElement;
    if (parent && !screenRule.isConnected) parent.appendChild(screenRule);
  };

  const addWatermark = () => {
    addScreenRule();
    if (document.getElementById(WATERMARK_ID)) return;
    const parent = document.body || document.documentElement;
    if (!parent) return;
    const mark = document.createElement('div');
    mark.id = WATERMARK_ID;
    mark.textContent = watermarkText;
    // As large as its text, centred on the window and turned about its own
    // centre: the text lands where a window-sized box would centre it, while
    // the engine keeps a layer only the text's size, not a turned copy of the
    // whole window. Long texts wrap at the window's width.
    mark.style.cssText =
      'position:fixed;top:50%;left:50%;width:max-content;max-width:100%;' +
      'pointer-events:none;z-index:2147483646;opacity:0.15;font-size:3vw;color:red;' +
      'transform:translate(-50%,-50%) rotate(-30deg);' +
      'font-family:Arial,sans-serif;font-weight:bold;';
    parent.appendChild(mark);
  };

  const observe = () => {
    new MutationObserver(() => {
      if (!document.body) return;
      if (!document.getElementById(WATERMARK_ID) || !screenRule.isConnected) addWatermark();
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
