// Run in every frame before any script of its page. A request kept alive
// past its page is finished by the engine alone, which follows its redirects
// without the request policy (identification headers included): fetch()
// never asks for that.
(() => {
  const pageFetch = window.fetch;
  const PageRequest = window.Request;
  if (typeof pageFetch !== 'function' || typeof PageRequest !== 'function') return;
  // The engine keeps keepalive when a request is copied with keepalive
  // false, so the request is sent again from its parts.
  const withoutKeepalive = (request) => {
    const bodyless = request.method === 'GET' || request.method === 'HEAD';
    return (bodyless ? Promise.resolve(undefined) : request.arrayBuffer()).then((body) =>
      pageFetch.call(window, request.url, {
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
      }));
  };
  const fetch = function fetch(input, init) {
    let request;
    try {
      request = new PageRequest(input, init);
    } catch (error) {
      return Promise.reject(error);
    }
    return request.keepalive ? withoutKeepalive(request) : pageFetch.call(window, request);
  };
  Object.defineProperty(window, 'fetch', {
    value: fetch, writable: true, enumerable: true, configurable: true,
  });
})();
