// The encryption passphrase's rule, the same as the shell's: at least 12 characters
// (Unicode code points), typed the same twice.

export const MIN_PASSPHRASE_CHARS = 12;
export const PASSPHRASE_TOO_SHORT = '加密口令至少需要 12 个字符';
export const PASSPHRASE_MISMATCH = '两次输入的加密口令不一致';

/** Returns why the two entries cannot encrypt the file, or '' when they can. */
export function passphraseProblem(passphrase: string, again: string): string {
  if ([...passphrase].length < MIN_PASSPHRASE_CHARS) return PASSPHRASE_TOO_SHORT;
  if (passphrase !== again) return PASSPHRASE_MISMATCH;
  return '';
}

const STRENGTH_WORDS = ['很弱', '弱', '一般', '强', '很强'];

/** An estimator of a passphrase's strength: its hint line. */
export type StrengthHint = (passphrase: string) => string;

/**
 * Loads the strength estimator (zxcvbn) on first use only, so that step 4's first view
 * does not wait for its dictionaries. Resolves with the function that makes the hint.
 */
export async function loadStrengthHint(): Promise<StrengthHint> {
  const [{ zxcvbn, zxcvbnOptions }, common] = await Promise.all([
    import('@zxcvbn-ts/core'),
    import('@zxcvbn-ts/language-common'),
  ]);
  zxcvbnOptions.setOptions({
    dictionary: common.dictionary,
    graphs: common.adjacencyGraphs,
  });
  return (passphrase) => `口令强度: ${STRENGTH_WORDS[zxcvbn(passphrase).score]}`;
}
