// The recovery fixtures' mnemonics: the page must pass every mnemonic the core
// accepts (24 words), and refuse the ones the core refuses.
import { describe, expect, it } from 'vitest';
import { CHECKSUM_MESSAGE, checkMnemonic, splitWords } from './validate';

const ROOT = '../../../core/testdata/fixtures/';
const shares = import.meta.glob<string>('../../../core/testdata/fixtures/**/shares.txt', {
  query: '?raw',
  import: 'default',
  eager: true,
});
const envelopes = import.meta.glob<string>(
  '../../../core/testdata/fixtures/**/expected-envelope.json',
  {
    query: '?raw',
    import: 'default',
    eager: true,
  },
);

const COUNT = '助记词必须为 24 个单词';
const BIP39_FAILURE = 'bip39 mnemonic error:';

/** The page's messages that stand for each of the core's mnemonic failures. */
const PAGE_MESSAGES_FOR: Array<[RegExp, string[]]> = [
  [/^Invalid mnenomic$/, ['', COUNT]],
  [/^word `.*` not found in reverse map$/, ['包含无效的助记词: ']],
  [/^Checksum incorrect$/, [CHECKSUM_MESSAGE]],
];

const cases = Object.entries(shares).map(([path, text]) => {
  const folder = path.slice(ROOT.length, -'/shares.txt'.length);
  const envelope = JSON.parse(
    envelopes[path.replace(/shares\.txt$/, 'expected-envelope.json')],
  ) as { log_msg: string };
  // One mnemonic per line, never trimmed (see the fixtures' README).
  return { folder, lines: text.split('\n').slice(0, 3), logMsg: envelope.log_msg };
});

describe('fixture mnemonics', () => {
  it('are all found', () => {
    expect(cases.map((c) => c.folder)).toEqual(
      expect.arrayContaining(['public-1', 'public-2', 'public-3', 'negative/ok-mixed-lengths']),
    );
  });

  it.each(cases.filter((c) => !c.logMsg.startsWith(BIP39_FAILURE)))(
    '$folder: what the core accepts passes',
    ({ lines }) => {
      for (const line of lines) {
        const expected =
          splitWords(line).length === 24
            ? { valid: true, message: '' }
            : { valid: false, message: COUNT };
        expect(checkMnemonic(line, 1, [])).toEqual(expected);
      }
    },
  );

  it.each(cases.filter((c) => c.logMsg.startsWith(BIP39_FAILURE)))(
    "$folder: the core's refusal is made on the page",
    ({ lines, logMsg }) => {
      const failure = logMsg.slice(BIP39_FAILURE.length);
      const messages = PAGE_MESSAGES_FOR.find(([pattern]) => pattern.test(failure))?.[1];
      expect(messages, failure).toBeDefined();
      const refused = lines.map((line) => checkMnemonic(line, 1, [])).find((check) => !check.valid);
      expect(refused).toBeDefined();
      expect(
        messages!.some((m) =>
          m === '' ? refused!.message === '' : refused!.message.startsWith(m),
        ),
      ).toBe(true);
    },
  );
});
