import { describe, expect, it } from 'vitest';
import { readFileText } from './droppedFile';

/** A file as the desktop window delivers it: empty itself, its bytes come from arrayBuffer(). */
function deferred(read: () => Promise<ArrayBuffer>): File {
  const file = new File([], 'wallet.csv');
  Object.defineProperty(file, 'arrayBuffer', { value: read });
  return file;
}

describe('readFileText on a file read on request', () => {
  it('decodes the bytes it is given, without the byte order mark', async () => {
    const bytes = new Uint8Array([0xef, 0xbb, 0xbf, 0x61, 0x2c, 0xff]).buffer;
    await expect(readFileText(deferred(async () => bytes))).resolves.toBe('a,\ufffd');
  });

  it('rejects with the read error when the read fails', async () => {
    await expect(
      readFileText(deferred(() => Promise.reject(new DOMException('x', 'NotReadableError')))),
    ).rejects.toEqual(new Error('读取文件失败'));
  });
});
