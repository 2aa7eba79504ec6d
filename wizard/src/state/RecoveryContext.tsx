// What the user has entered so far, shared by all pages. Held in page memory only:
// nothing here is ever written to storage, so closing the window forgets it.
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';

export interface RecoveryState {
  shard1: string;
  shard2: string;
  shard3: string;
  keyFile: string;
  keyFilePath: string;
  /** Step 4's choice to save the file encrypted, and the passphrase typed twice. */
  encrypt: boolean;
  passphrase: string;
  passphraseAgain: string;
  setShard1(text: string): void;
  setShard2(text: string): void;
  setShard3(text: string): void;
  /** Sets the wallet data file's text and its path (or bare name for a dropped file) together. */
  setKeyFile(content: string, path: string): void;
  setEncrypt(on: boolean): void;
  setPassphrase(text: string): void;
  setPassphraseAgain(text: string): void;
  /** Empties every value (the passphrase with the mnemonics) and unchecks the encryption. */
  resetAll(): void;
}

const RecoveryContext = createContext<RecoveryState | null>(null);

/** Holds the shared recovery state for everything rendered inside it; all values start empty. */
export function RecoveryProvider({ children }: { children: ReactNode }) {
  const [shard1, setShard1] = useState('');
  const [shard2, setShard2] = useState('');
  const [shard3, setShard3] = useState('');
  const [keyFile, setKeyFileText] = useState('');
  const [keyFilePath, setKeyFilePath] = useState('');
  const [encrypt, setEncrypt] = useState(false);
  const [passphrase, setPassphrase] = useState('');
  const [passphraseAgain, setPassphraseAgain] = useState('');

  const setKeyFile = useCallback((content: string, path: string) => {
    setKeyFileText(content);
    setKeyFilePath(path);
  }, []);
  const resetAll = useCallback(() => {
    setShard1('');
    setShard2('');
    setShard3('');
    setKeyFileText('');
    setKeyFilePath('');
    setEncrypt(false);
    setPassphrase('');
    setPassphraseAgain('');
  }, []);

  const value = useMemo<RecoveryState>(
    () => ({
      shard1,
      shard2,
      shard3,
      keyFile,
      keyFilePath,
      encrypt,
      passphrase,
      passphraseAgain,
      setShard1,
      setShard2,
      setShard3,
      setKeyFile,
      setEncrypt,
      setPassphrase,
      setPassphraseAgain,
      resetAll,
    }),
    [
      shard1,
      shard2,
      shard3,
      keyFile,
      keyFilePath,
      encrypt,
      passphrase,
      passphraseAgain,
      setKeyFile,
      resetAll,
    ],
  );
  return <RecoveryContext.Provider value={value}>{children}</RecoveryContext.Provider>;
}

/** Returns the shared recovery state; throws when called outside a RecoveryProvider. */
export function useRecovery(): RecoveryState {
  const state = useContext(RecoveryContext);
  if (state === null) throw new Error('useRecovery must be used within a RecoveryProvider');
  return state;
}
