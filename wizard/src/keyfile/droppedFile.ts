// Reading a wallet data file that was dropped on the page.

/** True when the file name ends in ".csv", in any letter case. */
export function isCsvName(name: string): boolean {
  return name.toLowerCase().endsWith('.csv');
}

/**
 * Reads `file` as UTF-8 text through the web view: a leading byte order mark is
 * dropped and undecodable bytes become U+FFFD. Rejects with Error("读取文件失败").
 * The bytes are taken through arrayBuffer() where the file has one: files dropped
 * on the desktop window are read from disk only then.
 */
export async function readFileText(file: Blob): Promise<string> {
  let blob = file;
  if (typeof file.arrayBuffer === 'function') {
    try {
      blob = new Blob([await file.arrayBuffer()]);
    } catch {
      throw new Error('读取文件失败');
    }
  }
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : '');
    reader.onerror = () => reject(new Error('读取文件失败'));
    reader.readAsText(blob, 'UTF-8');
  });
}
