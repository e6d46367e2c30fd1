// Added after the window's scripts to every document by the web view tests.
// Each document says, once its DOM is ready and again once it has loaded,
// which of the window's flags and elements it has and how many loader
// spinners turn; the top document adds a frame from another site, then checks
// its watermark against the full-window box it must look like. A nested
// frame's lines reach the host through the page.
(() => {
  const top = window === window.top;
  const post = (text) => {
    if (top) window.chrome.webview.postMessage(text);
    else window.parent.postMessage(text, '*');
  };
  if (top) {
    window.addEventListener('message', (e) => {
      if (typeof e.data === 'string' && e.data.startsWith('scripts sub ')) post(e.data);
    });
  }

  const state = (when) => {
    const flags = ['Loader', 'PrintBlock', 'Nav', 'Watermark', 'PrintBtn'].filter(
      (name) => window[`_mivora${name}Added`]);
    const ids = [...document.querySelectorAll('[id^="mivora-"]')].map((e) => e.id).sort();
    const spinning = document.getAnimations().filter(
      (a) => a.animationName === 'mivora-spin' && a.playState === 'running').length;
    post(`scripts ${top ? 'top' : 'sub'} ${when} flags=${flags.join(',')} ` +
         `ids=${ids.join(',')} spinning=${spinning}`);
  };

  // The boxes of the lines of an element's text, as drawn (turned).
  const lines = (element) => {
    const range = document.createRange();
    range.selectNodeContents(element);
    return [...range.getClientRects()].map((r) => [r.left, r.top, r.width, r.height]);
  };
  const near = (a, b) =>
    a.length === b.length && a.every((box, i) => box.every((v, k) => Math.abs(v - b[i][k]) <= 1));

  const checkWatermark = async () => {
    const mark = document.getElementById('mivora-watermark');
    // On screen the window draws the watermark: the page's is for print. It
    // is measured shown, as print lays it out.
    const screen = getComputedStyle(mark).display;
    const asPrinted = document.createElement('style');
    asPrinted.textContent = '#mivora-watermark{display:block !important;}';
    document.head.appendChild(asPrinted);
    // The documented look: the text centred in a window-sized box turned by -30deg.
    const reference = document.createElement('div');
    reference.style.cssText =
      'position:fixed;top:0;left:0;width:100%;height:100%;visibility:hidden;display:flex;' +
      'align-items:center;justify-content:center;font-size:3vw;transform:rotate(-30deg);' +
      'font-family:Arial,sans-serif;font-weight:bold;';
    document.body.appendChild(reference);
    const place = () => {
      reference.textContent = mark.textContent;
      return near(lines(mark), lines(reference))
        ? 'same' : JSON.stringify([lines(mark), lines(reference)]);
    };
    const short = place();
    const text = mark.textContent;
    mark.textContent = Array(6).fill(text).join(' ');  // wraps at the window's width
    const long = `${place()} lines=${lines(mark).length > 1}`;
    mark.textContent = text;
    reference.remove();

    const style = getComputedStyle(mark);
    const turn = new DOMMatrix(style.transform);
    const looks = [style.position, style.opacity, style.color, style.fontWeight, style.zIndex,
      style.pointerEvents, Math.round(Math.atan2(turn.b, turn.a) * 180 / Math.PI),
      Math.round(parseFloat(style.fontSize) * 100 / window.innerWidth)].join(' ');
    const small = mark.offsetWidth * mark.offsetHeight < (window.innerWidth * window.innerHeight) / 4;
    const centre = document.elementFromPoint(window.innerWidth / 2, window.innerHeight / 2);
    const input = centre === mark ? 'taken' : 'passes';
    asPrinted.remove();

    // Removed, the watermark, the print button and the screen rule come back.
    const screenRule = [...document.querySelectorAll('style')].find(
      (e) => e.textContent.includes('@media screen{#mivora-watermark'));
    mark.remove();
    document.getElementById('mivora-print-btn').remove();
    screenRule.remove();
    await new Promise((resolve) => setTimeout(resolve, 0));
    const back = ['mivora-watermark', 'mivora-print-btn'].filter((id) => document.getElementById(id));
    const again = getComputedStyle(document.getElementById('mivora-watermark')).display;
    post(`watermark screen=${screen} place=${short} long=${long} looks=${looks} small=${small} ` +
         `input=${input} readded=${back.join(',')} screen-again=${again}`);
  };

  document.addEventListener('DOMContentLoaded', () => {
    state('ready');
    if (!top) return;
    const frame = document.createElement('iframe');
    frame.src = 'https://files.unpinned.example/content/lesson/index.html?in=frame';
    document.body.appendChild(frame);
  });
  window.addEventListener('load', () => {
    state('loaded');
    if (top) checkWatermark();
  });
})();
