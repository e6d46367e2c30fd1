// Floating navigation toolbar of the init window: Home, Back, Reload and
// Fullscreen, draggable by the user, with its position kept in localStorage.
// A light loading overlay covers every page change. Top document only: a
// toolbar in every frame would be clutter whose buttons the program never
// hears, and the print redirection already swallows Ctrl+O in every frame.
(() => {
  if (window.top !== window) return;
  if (window._mivoraNavAdded) return;
  window._mivoraNavAdded = true;

  const LOADER_ID = 'mivora-full-loader';
  const NAV_ID = 'mivora-nav-container';
  const POSITION_X_KEY = 'mv_nx';
  const POSITION_Y_KEY = 'mv_ny';
  const SVG_NS = 'http://www.w3.org/2000/svg';

  const post = (message) => {
    if (window.chrome && window.chrome.webview) {
      window.chrome.webview.postMessage(message);
    }
  };

  const showLoader = () => {
    let loader = document.getElementById(LOADER_ID);
    if (loader) {
      loader.style.display = 'flex';
    } else {
      const parent = document.body || document.documentElement;
      if (!parent) return;
      loader = document.createElement('div');
      loader.id = LOADER_ID;
      loader.style.cssText =
        'position:fixed;top:0;left:0;width:100vw;height:100vh;' +
        'background:rgba(255,255,255,0.7);backdrop-filter:blur(3px);' +
        'z-index:2147483647;display:flex;justify-content:center;align-items:center;';
      const spinner = document.createElement('div');
      spinner.style.cssText =
        'width:50px;height:50px;border:5px solid rgba(0,0,0,0.1);' +
        'border-top-color:#3498db;border-radius:50%;' +
        'animation:mivora-spin 1s linear infinite;';
      const keyframes = document.createElement('style');
      keyframes.textContent = '@keyframes mivora-spin { to { transform: rotate(360deg); } }';
      loader.appendChild(spinner);
      loader.appendChild(keyframes);
      parent.appendChild(loader);
    }
    // A page change that never completes must not leave the page covered.
    clearTimeout(window._mivoraLoaderTimeout);
    window._mivoraLoaderTimeout = setTimeout(() => {
      const current = document.getElementById(LOADER_ID);
      if (current) current.style.display = 'none';
    }, 5000);
  };

  window.addEventListener('beforeunload', showLoader);

  window.addEventListener(
    'keydown',
    (e) => {
      if ((e.ctrlKey || e.metaKey) && (e.key === 'o' || e.key === 'O')) {
        e.preventDefault();
        e.stopImmediatePropagation();
      }
    },
    true
  );

  const readPosition = (key) => {
    try {
      return window.localStorage.getItem(key) || '20';
    } catch (err) {
      return '20';
    }
  };

  const savePosition = (x, y) => {
    try {
      window.localStorage.setItem(POSITION_X_KEY, String(x));
      window.localStorage.setItem(POSITION_Y_KEY, String(y));
    } catch (err) {
      // Storage refused: the position is simply not kept.
    }
  };

  // Drag state of the toolbar currently in the document.
  let dragged = null;
  let hasMoved = false;
  let startX = 0;
  let startY = 0;
  let startLeft = 0;
  let startTop = 0;

  window.addEventListener('mousemove', (e) => {
    if (!dragged) return;
    const dx = e.clientX - startX;
    const dy = e.clientY - startY;
    if (Math.abs(dx) > 3 || Math.abs(dy) > 3) hasMoved = true;
    dragged.style.left = startLeft + dx + 'px';
    dragged.style.top = startTop + dy + 'px';
  });

  window.addEventListener('mouseup', () => {
    if (!dragged) return;
    const nav = dragged;
    dragged = null;
    nav.style.cursor = 'grab';
    if (hasMoved) savePosition(nav.offsetLeft, nav.offsetTop);
  });

  const createGripIcon = () => {
    const svg = document.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('width', '20');
    svg.setAttribute('height', '20');
    svg.setAttribute('viewBox', '0 0 20 20');
    svg.setAttribute('fill', 'white');
    for (const cx of [7, 13]) {
      for (const cy of [4, 10, 16]) {
        const dot = document.createElementNS(SVG_NS, 'circle');
        dot.setAttribute('cx', String(cx));
        dot.setAttribute('cy', String(cy));
        dot.setAttribute('r', '1.8');
        svg.appendChild(dot);
      }
    }
    return svg;
  };

  // Icon (house, left arrow, clockwise arrow, full-screen symbol), label, message.
  const BUTTONS = [
    ['\u{1F3E0}', 'Home', 'btn_home'],
    ['\u2190', 'Back', 'btn_back'],
    ['\u21BB', 'Reload', 'btn_reload'],
    ['\u26F6', 'Fullscreen', 'btn_fullscreen'],
  ];

  const injectNav = () => {
    if (document.getElementById(NAV_ID)) return;
    const parent = document.body || document.documentElement;
    if (!parent) return;

    const nav = document.createElement('div');
    nav.id = NAV_ID;
    Object.assign(nav.style, {
      position: 'fixed',
      left: readPosition(POSITION_X_KEY) + 'px',
      top: readPosition(POSITION_Y_KEY) + 'px',
      zIndex: '2147483646',
      display: 'flex',
      gap: '10px',
      padding: '8px',
      background: 'rgba(0, 0, 0, 0.4)',
      backdropFilter: 'blur(10px)',
      borderRadius: '12px',
      transition: 'all 0.3s ease',
      opacity: '0.4',
      alignItems: 'center',
      boxShadow: '0 4px 6px rgba(0,0,0,0.1)',
    });

    const handle = document.createElement('div');
    Object.assign(handle.style, {
      width: '20px',
      height: '20px',
      display: 'flex',
      cursor: 'grab',
      opacity: '0.7',
    });
    handle.appendChild(createGripIcon());
    nav.appendChild(handle);

    nav.addEventListener('mousedown', (e) => {
      dragged = nav;
      hasMoved = false;
      startX = e.clientX;
      startY = e.clientY;
      startLeft = nav.offsetLeft;
      startTop = nav.offsetTop;
      nav.style.cursor = 'grabbing';
    });

    const buttons = [];
    const labels = [];
    for (const [icon, label, message] of BUTTONS) {
      const button = document.createElement('button');
      button.type = 'button';
      Object.assign(button.style, {
        background: 'rgba(255, 255, 255, 0.9)',
        border: 'none',
        padding: '8px',
        borderRadius: '8px',
        fontWeight: 'bold',
        cursor: 'pointer',
        fontFamily: 'sans-serif',
        color: '#333',
        display: 'flex',
        alignItems: 'center',
        transition: 'all 0.3s ease',
      });

      const iconSpan = document.createElement('span');
      iconSpan.textContent = icon;
      const labelSpan = document.createElement('span');
      labelSpan.className = 'nav-text';
      labelSpan.textContent = label;
      Object.assign(labelSpan.style, {
        maxWidth: '0px',
        opacity: '0',
        overflow: 'hidden',
        whiteSpace: 'nowrap',
        transition: 'all 0.3s ease',
        marginLeft: '0px',
      });
      button.appendChild(iconSpan);
      button.appendChild(labelSpan);

      button.addEventListener('click', (e) => {
        // The release at the end of a drag is not a press of the button below.
        if (hasMoved) {
          e.preventDefault();
          e.stopPropagation();
          return;
        }
        if (message !== 'btn_fullscreen') showLoader();
        post(message);
      });

      buttons.push(button);
      labels.push(labelSpan);
      nav.appendChild(button);
    }

    nav.addEventListener('mouseenter', () => {
      nav.style.opacity = '1';
      nav.style.transform = 'scale(1.05)';
      for (const button of buttons) button.style.padding = '8px 16px';
      for (const label of labels) {
        label.style.maxWidth = '50px';
        label.style.opacity = '1';
        label.style.marginLeft = '4px';
      }
    });
    nav.addEventListener('mouseleave', () => {
      nav.style.opacity = '0.4';
      nav.style.transform = 'scale(1)';
      for (const button of buttons) button.style.padding = '8px';
      for (const label of labels) {
        label.style.maxWidth = '0px';
        label.style.opacity = '0';
        label.style.marginLeft = '0px';
      }
    });

    parent.appendChild(nav);
  };

  // Pages that rebuild their DOM get the toolbar back.
  const observe = () => {
    new MutationObserver(() => {
      if (document.body && !document.getElementById(NAV_ID)) injectNav();
    }).observe(document.documentElement, { childList: true, subtree: true });
  };

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', injectNav);
  } else {
    injectNav();
  }

  if (document.documentElement) {
    observe();
  } else {
    document.addEventListener('DOMContentLoaded', observe);
  }
})();
