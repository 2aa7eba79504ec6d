import { describe, expect, it } from 'vitest';
import { BRIDGE_MISSING, invoke } from './invoke';

describe('invoke', () => {
  it('passes name and arguments through and resolves with the JSON value', async () => {
    const seen: unknown[] = [];
    window.__kestrune = {
      invoke: async (name, args) => {
        seen.push([name, args]);
        return { path: '/w.csv', content: 'x' };
      },
    };
    await expect(invoke('select_key_file')).resolves.toEqual({ path: '/w.csv', content: 'x' });
    await invoke('export_private_key', { content: 'data' });
    expect(seen).toEqual([
      ['select_key_file', {}],
      ['export_private_key', { content: 'data' }],
    ]);
  });

  it.each([
    [
      'an Error: its message',
      async () => Promise.reject(new Error('保存文件失败: disk full (os error 28)')),
      '保存文件失败: disk full (os error 28)',
    ],
    ['a plain string', async () => Promise.reject('CANCELLED'), 'CANCELLED'],
    [
      'an Error-like object',
      async () => Promise.reject({ message: '所有分片都不能为空' }),
      '所有分片都不能为空',
    ],
    ['something else: its string form', async () => Promise.reject(42), '42'],
    [
      'a synchronous throw',
      () => {
        throw new Error('boom');
      },
      'boom',
    ],
  ])('rejects with plain text when the bridge fails with %s', async (_what, fail, text) => {
    window.__kestrune = { invoke: fail as never };
    await expect(invoke('version')).rejects.toBe(text);
  });

  it('rejects with a clear text when no bridge was injected', async () => {
    delete window.__kestrune;
    await expect(invoke('version')).rejects.toBe(BRIDGE_MISSING);
  });
});
