// Runs the print-redirection script against a minimal window and document and
// checks that printing reaches the program and nothing else.
// Usage: node print_redirect_test.js <path to print_redirect.js>
'use strict';
const assert = require('assert');
const fs = require('fs');
const vm = require('vm');

const source = fs.readFileSync(process.argv[2], 'utf8');

const posted = [];
const listeners = [];
const target = (name) => ({
  addEventListener: (type, fn, capture) => listeners.push({ on: name, type, fn, capture }),
});
const sandbox = {
  chrome: { webview: { postMessage: (m) => posted.push(m) } },
  print: () => posted.push('browser print'),
  document: target('document'),
  ...target('window'),
};
sandbox.window = sandbox;
vm.createContext(sandbox);
vm.runInContext(source, sandbox);
vm.runInContext(source, sandbox); // a second run in the same document does nothing

const fire = (on, type, fields) => {
  const event = {
    ctrlKey: false, metaKey: false, shiftKey: false, ...fields,
    prevented: false, stopped: false,
    preventDefault() { this.prevented = true; },
    stopImmediatePropagation() { this.stopped = true; },
  };
  for (const l of listeners) if (l.on === on && l.type === type) l.fn(event);
  return event;
};

assert.deepStrictEqual(
  listeners.map((l) => [l.on, l.type, l.capture]),
  [['document', 'keydown', true], ['window', 'beforeprint', true]]);

// window.print asks the program, and the page cannot put the old one back.
sandbox.print();
assert.deepStrictEqual(posted, ['requestPrint']);
vm.runInContext('window.print = function () {};', sandbox);
vm.runInContext('"use strict"; window.print = null;', sandbox);  // ignored, not refused
assert.throws(() => Object.defineProperty(sandbox, 'print', { value: null }), TypeError);
posted.length = 0;
sandbox.print();
assert.deepStrictEqual(posted, ['requestPrint']);

// Keys: [fields, swallowed, posts].
const keys = [
  [{ ctrlKey: true, key: 'p' }, true, true],
  [{ metaKey: true, key: 'p' }, true, true],
  [{ ctrlKey: true, shiftKey: true, key: 'P' }, false, false],
  [{ key: 'p' }, false, false],
  [{ ctrlKey: true, key: 's' }, true, false],
  [{ ctrlKey: true, shiftKey: true, key: 'S' }, true, false],
  [{ ctrlKey: true, key: 'S' }, false, false],
  [{ ctrlKey: true, key: 'o' }, true, false],
  [{ metaKey: true, key: 'O' }, true, false],
  [{ ctrlKey: true, key: 'c' }, false, false],
];
for (const [fields, swallowed, posts] of keys) {
  posted.length = 0;
  const e = fire('document', 'keydown', fields);
  const name = JSON.stringify(fields);
  assert.strictEqual(e.prevented, swallowed, name);
  assert.strictEqual(e.stopped, swallowed, name);
  assert.deepStrictEqual(posted, posts ? ['requestPrint'] : [], name);
}

assert.strictEqual(fire('window', 'beforeprint', {}).prevented, true);

// Without the host's messaging object, printing does nothing at all.
delete sandbox.chrome;
posted.length = 0;
sandbox.print();
assert.deepStrictEqual(posted, []);

console.log('print redirection: ok');
