// Step 4's choice to save the recovered keys encrypted, with the passphrase typed twice
// and a strength hint whose estimator loads only once the box is checked.
import { useEffect, useState } from 'react';
import { useRecovery } from '../state/RecoveryContext';
import { loadStrengthHint, passphraseProblem, type StrengthHint } from './passphrase';

/** The checkbox "加密保存私钥文件" and, when it is checked, the two passphrase fields. */
export function EncryptionFields({ disabled }: { disabled: boolean }) {
  const { encrypt, passphrase, passphraseAgain, setEncrypt, setPassphrase, setPassphraseAgain } =
    useRecovery();
  const [hint, setHint] = useState<StrengthHint | null>(null);

  useEffect(() => {
    if (!encrypt || hint !== null) return;
    let current = true;
    loadStrengthHint().then(
      (loaded) => {
        if (current) setHint(() => loaded);
      },
      () => {}, // no hint then; the length rule still holds
    );
    return () => {
      current = false;
    };
  }, [encrypt, hint]);

  // Said once both fields hold something, so that typing the first is not scolded.
  const problem =
    passphrase !== '' && passphraseAgain !== ''
      ? passphraseProblem(passphrase, passphraseAgain)
      : '';

  return (
    <div className="encryption-section">
      <label className="encrypt-toggle">
        <input
          type="checkbox"
          checked={encrypt}
          disabled={disabled}
          onChange={(event) => setEncrypt(event.target.checked)}
        />
        加密保存私钥文件
      </label>
      {encrypt && (
        <div className="passphrase-fields">
          <input
            type="password"
            className="passphrase-input"
            aria-label="加密口令"
            placeholder="输入加密口令"
            autoComplete="new-password"
            value={passphrase}
            disabled={disabled}
            onChange={(event) => setPassphrase(event.target.value)}
          />
          <input
            type="password"
            className="passphrase-input"
            aria-label="再次输入加密口令"
            placeholder="再次输入加密口令"
            autoComplete="new-password"
            value={passphraseAgain}
            disabled={disabled}
            onChange={(event) => setPassphraseAgain(event.target.value)}
          />
          {hint !== null && passphrase !== '' && (
            <p className="strength-hint">{hint(passphrase)}</p>
          )}
          {problem !== '' && <p className="field-error">{problem}</p>}
        </div>
      )}
    </div>
  );
}
