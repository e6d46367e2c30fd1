// Full-window loading overlay of the player, in the top document only: it
// covers the frames too. It fades out on the window's load event, and after
// 5 s at the latest for pages whose load event never comes.
(() => {
  if (window.top !== window) return;
  if (window._mivoraLoaderAdded) return;
  window._mivoraLoaderAdded = true;

  const LOADER_ID = 'mivora-full-loader';
  const SPIN = 'mivora-spin 1s linear infinite';
  let spinner = null;
  let over = false;

  // The spinner turns only while someone can see it: not in a hidden window,
  // not while the overlay fades, not once it is gone.
  const spinWhenVisible = () => {
    if (spinner) spinner.style.animation = document.hidden ? 'none' : SPIN;
  };

  const fadeOut = () => {
    over = true;
    const loader = document.getElementById(LOADER_ID);
    if (!loader) return;
    document.removeEventListener('visibilitychange', spinWhenVisible);
    if (spinner) spinner.style.animation = 'none';
    spinner = null;
    loader.style.opacity = '0';
    setTimeout(() => loader.remove(), 500);
  };

  const addLoader = () => {
    // A page still parsing after 5 s is not covered any more.
    if (over || document.getElementById(LOADER_ID)) return;
    const parent = document.body || document.documentElement;
    if (!parent) return;

    const loader = document.createElement('div');
    loader.id = LOADER_ID;
    loader.style.cssText =
      'position:fixed;top:0;left:0;width:100vw;height:100vh;background:#202020;' +
      'z-index:2147483647;display:flex;flex-direction:column;justify-content:center;' +
      'align-items:center;transition:opacity 0.5s ease-out;';

    spinner = document.createElement('div');
    spinner.style.cssText =
      'width:60px;height:60px;border:6px solid rgba(255,255,255,0.2);' +
      'border-top-color:#3498db;border-radius:50%;margin-bottom:20px;';
    spinWhenVisible();
    document.addEventListener('visibilitychange', spinWhenVisible);

    const text = document.createElement('div');
    text.style.cssText = 'color:#fff;font-family:sans-serif;font-size:20px;text-align:center;';
    // Arabic for "Loading...", then the English word (escaped: the script files stay ASCII).
    text.textContent =
      '\u062C\u0627\u0631\u064A \u0627\u0644\u062A\u062D\u0645\u064A\u0644... Loading...';

    const keyframes = document.createElement('style');
    keyframes.textContent = '@keyframes mivora-spin { to { transform: rotate(360deg); } }';

    loader.appendChild(spinner);
    loader.appendChild(text);
    loader.appendChild(keyframes);
    parent.appendChild(loader);
  };

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', addLoader);
  } else {
    addLoader();
  }

  window.addEventListener('load', fadeOut);
  setTimeout(fadeOut, 5000);
})();
