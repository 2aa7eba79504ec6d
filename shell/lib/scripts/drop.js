// Receiver for files dropped on the window: the shell reads them and calls
// this with the drop point and the files, and the page gets the ordinary
// event sequence with real File objects. As in a browser, drop is sent only
// when the page cancels the dragover at that point.
(() => {
  const toBytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  function deliver(x, y, files) {
    const transfer = new DataTransfer();
    for (const f of files) {
      transfer.items.add(
        new File([toBytes(f.data)], f.name, { type: f.type, lastModified: f.lastModified }));
    }
    const target = document.elementFromPoint(x, y) || document.body || document.documentElement;
    const fire = (type) => target.dispatchEvent(new DragEvent(type, {
      bubbles: true, cancelable: true, composed: true, clientX: x, clientY: y,
      dataTransfer: transfer,
    }));
    fire('dragenter');
    if (fire('dragover')) {
      fire('dragleave');
      return;
    }
    fire('drop');
  }
  Object.defineProperty(window, '__kestruneDeliverDrop', { value: deliver, enumerable: false });
})();
