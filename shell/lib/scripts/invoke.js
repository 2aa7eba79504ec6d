// Page side of the native command bridge, installed before any page script:
// window.__kestrune.invoke(name, args) posts the call and resolves with the
// command's JSON value, or rejects with an Error whose message is the
// command's error text.
(() => {
  const handler = window.webkit.messageHandlers.kestrune;
  async function invoke(name, args = {}) {
    const message = JSON.stringify({ cmd: String(name), args });
    let answer;
    try {
      answer = await handler.postMessage(message);
    } catch (e) {
      throw new Error(e && typeof e.message === 'string' ? e.message : String(e));
    }
    return JSON.parse(answer);
  }
  Object.defineProperty(window, '__kestrune', {
    value: Object.freeze({ invoke }),
    enumerable: false,
  });
})();
