// Run in every frame before any script of its page, with `synchronous`, the
// extension's way to hear that a synchronous load is under way.
(synchronous) => {
  // Captured now: a page may replace the global ones later.
  const apply = Reflect.apply;
  const define = (object, name, value) =>
    Object.defineProperty(object, name, {
      value, writable: true, enumerable: true, configurable: true,
    });

  // A request kept alive past its page is finished by the engine alone,
  // which follows its redirects without the request policy (identification
  // headers included): fetch() never asks for that.
  const pageFetch = window.fetch;
  const PageRequest = window.Request;
  if (typeof pageFetch === 'function' && typeof PageRequest === 'function') {
    // The engine keeps keepalive when a request is copied with keepalive
    // false, so the request is sent again from its parts.
    const withoutKeepalive = (request) => {
      const bodyless = request.method === 'GET' || request.method === 'HEAD';
      return (bodyless ? Promise.resolve(undefined) : request.arrayBuffer()).then((body) =>
        apply(pageFetch, window, [request.url, {
          method: request.method,
          headers: request.headers,
          body,
          mode: request.mode,
          credentials: request.credentials,
          cache: request.cache,
          redirect: request.redirect,
          referrer: request.referrer,
          referrerPolicy: request.referrerPolicy,
          integrity: request.integrity,
          signal: request.signal,
          keepalive: false,
        }]));
    };
    define(window, 'fetch', function fetch(input, init) {
      let request;
      try {
        request = new PageRequest(input, init);
      } catch (error) {
        return Promise.reject(error);
      }
      return request.keepalive ? withoutKeepalive(request) : apply(pageFetch, window, [request]);
    });
  }

  // The engine follows the redirects of a synchronous request itself, past
  // the request policy: the extension hears of it while it is sent, and
  // sends it without the platform's identification.
  const PageXhr = window.XMLHttpRequest;
  if (typeof PageXhr === 'function') {
    const proto = PageXhr.prototype;
    const open = proto.open;
    const send = proto.send;
    const waiting = new WeakSet();
    define(proto, 'open', function (...args) {
      // An explicit third argument that is false makes the request synchronous.
      if (args.length > 2 && !args[2]) waiting.add(this);
      else waiting.delete(this);
      return apply(open, this, args);
    });
    define(proto, 'send', function (...args) {
      if (!waiting.has(this)) return apply(send, this, args);
      synchronous(true);
      try {
        return apply(send, this, args);
      } finally {
        synchronous(false);
      }
    });
  }

  // Style sheet transforms load their documents synchronously, unseen by the
  // request policy: there are none.
  delete window.XSLTProcessor;
}
