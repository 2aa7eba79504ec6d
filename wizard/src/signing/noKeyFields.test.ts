// The signing and export code sends the shell texts and paths and gets back reviews and
// saved paths: no field of theirs may be named like a key.
import { describe, expect, it } from 'vitest';

const SOURCES = import.meta.glob(
  [
    '../signing/*.{ts,tsx}',
    '../watchonly/*.{ts,tsx}',
    '../pages/Sign*.tsx',
    '!../**/*.test.{ts,tsx}',
  ],
  { query: '?raw', import: 'default', eager: true },
) as Record<string, string>;

/** Names a private key goes by: privateKey, private_key, secretKey, sk, wif, xprv, seed. */
const KEY_NAME = /\b(private_?keys?|secret_?keys?|sk|wif|xprv|seed)\b/i;

describe('signing code', () => {
  it('reads the files it checks', () => {
    expect(Object.keys(SOURCES)).toEqual(
      expect.arrayContaining([
        './signRun.ts',
        '../pages/SigningPage.tsx',
        '../watchonly/WatchOnlyExport.tsx',
      ]),
    );
  });

  it.each(Object.entries(SOURCES))('%s names no key field', (_path, text) => {
    const named = text.split('\n').filter((line) => KEY_NAME.test(line));
    expect(named).toEqual([]);
  });
});
