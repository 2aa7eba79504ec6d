// What the user has entered so far, shared by all pages. Held in page memory only:
// nothing here is ever written to storage, so closing the window forgets it.
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
import type { PracticeKit, SignBatchFile } from '../native/types';

/** The four texts a recovery (or a signing from mnemonics) is run from. */
export interface MnemonicKeys {
  shard1: string;
  shard2: string;
  shard3: string;
  keyFile: string;
}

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
  /**
   * The texts of the run that just succeeded, moved out of the steps' fields so that the
   * pages that end a run can still export the watch-only file or sign from them; null
   * otherwise. "返回首页" forgets them.
   */
  finished: MnemonicKeys | null;
  /** The mnemonic steps were entered from the signing page: step 4 leads back there. */
  signing: boolean;
  /** The signing page's chosen batch (not secret) and its pinned destinations text. */
  signBatch: SignBatchFile | null;
  signPins: string;
  /** The drill's kit while a drill runs, else null. */
  practice: PracticeKit | null;
  setShard1(text: string): void;
  setShard2(text: string): void;
  setShard3(text: string): void;
  /** Sets the wallet data file's text and its path (or bare name for a dropped file) together. */
  setKeyFile(content: string, path: string): void;
  setEncrypt(on: boolean): void;
  setPassphrase(text: string): void;
  setPassphraseAgain(text: string): void;
  setSigning(on: boolean): void;
  setSignBatch(batch: SignBatchFile | null): void;
  setSignPins(text: string): void;
  setPractice(kit: PracticeKit | null): void;
  /** Empties every value (the passphrase with the mnemonics) and unchecks the encryption; a drill stays on. */
  resetAll(): void;
  /** As resetAll, then keeps `keys` as the finished run's texts. */
  finishRun(keys: MnemonicKeys): void;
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
  const [finished, setFinished] = useState<MnemonicKeys | null>(null);
  const [signing, setSigning] = useState(false);
  const [signBatch, setSignBatch] = useState<SignBatchFile | null>(null);
  const [signPins, setSignPins] = useState('');
  const [practice, setPractice] = useState<PracticeKit | null>(null);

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
    setFinished(null);
    setSigning(false);
    setSignBatch(null);
    setSignPins('');
  }, []);
  const finishRun = useCallback(
    (keys: MnemonicKeys) => {
      resetAll();
      setFinished(keys);
    },
    [resetAll],
  );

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
      finished,
      signing,
      signBatch,
      signPins,
      practice,
      setShard1,
      setShard2,
      setShard3,
      setKeyFile,
      setEncrypt,
      setPassphrase,
      setPassphraseAgain,
      setSigning,
      setSignBatch,
      setSignPins,
      setPractice,
      resetAll,
      finishRun,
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
      finished,
      signing,
      signBatch,
      signPins,
      practice,
      setKeyFile,
      resetAll,
      finishRun,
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

/**
 * The mnemonic texts to sign or export from: the finished run's, else the steps' fields
 * when all four are filled in; null when there are none.
 */
export function useMnemonicKeys(): MnemonicKeys | null {
  const { finished, shard1, shard2, shard3, keyFile } = useRecovery();
  if (finished !== null) return finished;
  const entered = { shard1, shard2, shard3, keyFile };
  return Object.values(entered).every((text) => text !== '') ? entered : null;
}

/** Added to a dialog's or save command's arguments: `practice: true` during a drill, else nothing. */
export type DialogArgs = { practice?: true };

/** The DialogArgs of the current state. */
export function usePracticeArgs(): DialogArgs {
  return useRecovery().practice !== null ? { practice: true } : {};
}
