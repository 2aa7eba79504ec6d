// Receiver for files dropped on the window: the shell calls this with the
// drop point and the files' names, and the page gets the ordinary event
// sequence with File objects. As in a browser, drop is sent only when the
// page cancels the dragover at that point. The shell reads nothing until the
// page asks: the first file's arrayBuffer() fetches its content from the
// shell, and every other file's read fails.
(() => {
  const failed = () => new DOMException('读取文件失败', 'NotReadableError');
  class DroppedFile extends File {
    #url;
    constructor(name, type, url) {
      super([], name, { type });
      this.#url = url;
    }
    async arrayBuffer() {
      if (!this.#url) throw failed();
      const url = this.#url;
      this.#url = null;  // the shell serves the content once
      let response;
      try {
        response = await fetch(url, { cache: 'no-store' });
      } catch {
        throw failed();
      }
      if (!response.ok) throw failed();
      return response.arrayBuffer();
    }
    async text() {
      return new TextDecoder().decode(await this.arrayBuffer());
    }
  }
  function deliver(x, y, files) {
    const transfer = new DataTransfer();
    for (const f of files) transfer.items.add(new DroppedFile(f.name, f.type, f.url));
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
