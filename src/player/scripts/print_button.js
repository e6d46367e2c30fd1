// Floating print button over PDF content, in the top document only: it
// floats over the frames too, and a frame's own would lie under it (the
// engine's PDF viewer) or not reach the program at all. A click asks the
// program to print. A page that removes the button gets it back at its next
// DOM change.
(() => {
  if (window.top !== window) return;
  if (window._mivoraPrintBtnAdded) return;
  window._mivoraPrintBtnAdded = true;

  const BUTTON_ID = 'mivora-print-btn';
  const STYLE =
    'position:fixed;bottom:24px;right:24px;width:48px;height:48px;border-radius:50%;' +
    'border:none;background:rgba(33,150,243,0.9);color:white;font-size:22px;' +
    'cursor:pointer;z-index:2147483647;display:flex;align-items:center;' +
    'justify-content:center;box-shadow:0 4px 12px rgba(0,0,0,0.3);' +
    'transition:transform 0.2s,background 0.2s;';

  const addButton = () => {
    if (document.getElementById(BUTTON_ID)) return;
    const parent = document.body || document.documentElement;
    if (!parent) return;
    const button = document.createElement('button');
    button.id = BUTTON_ID;
    button.innerHTML = '&#128424;';
    button.title = 'Print';
    button.style.cssText = STYLE;
    button.addEventListener('mouseenter', () => {
      button.style.transform = 'scale(1.1)';
      button.style.background = 'rgba(33,150,243,1)';
    });
    button.addEventListener('mouseleave', () => {
      button.style.transform = 'scale(1)';
      button.style.background = 'rgba(33,150,243,0.9)';
    });
    button.addEventListener('click', () => {
      if (window.chrome && window.chrome.webview) {
        window.chrome.webview.postMessage('requestPrint');
      }
    });
    parent.appendChild(button);
  };

  const observe = () => {
    new MutationObserver(() => {
      if (document.body && !document.getElementById(BUTTON_ID)) addButton();
    }).observe(document.documentElement, { childList: true, subtree: true });
  };

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', addButton);
  } else {
    addButton();
  }

  if (document.documentElement) {
    observe();
  } else {
    document.addEventListener('DOMContentLoaded', observe);
  }
})();
