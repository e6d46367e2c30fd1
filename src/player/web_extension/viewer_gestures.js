// In the engine's PDF viewer of the main content: wraps `send(text,
// byGesture)` into the viewer's way to the host, telling with each message
// whether the learner clicked or pressed a key within the last second. Only
// the engine makes trusted events, so a document's own script cannot pass
// for the learner.
(send) => {
  const now = performance.now.bind(performance);
  let last = -Infinity;
  const mark = (event) => {
    if (event.isTrusted) last = now();
  };
  for (const type of ['pointerdown', 'pointerup', 'click', 'keydown']) {
    window.addEventListener(type, mark, true);
  }
  return (text) => send(text, now() - last < 1000);
}
