// What the user has entered so far, shared by all pages. Held in page memory only:
// nothing here is ever written to storage, so closing the window forgets it.
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';

export interface RecoveryState {
  shard1: string;
  shard2: string;
  shard3: string;
  keyFile: string;
  keyFilePath: string;
  setShard1(text: string): void;
  setShard2(text: string): void;
  setShard3(text: string): void;
  /** Sets the wallet data file's text and its path (or bare name for a dropped file) together. */
  setKeyFile(content: string, path: string): void;
  /** Empties all five values. */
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
  }, []);

  const value = useMemo<RecoveryState>(
    () => ({
      shard1,
      shard2,
      shard3,
      keyFile,
      keyFilePath,
      setShard1,
      setShard2,
      setShard3,
      setKeyFile,
      resetAll,
    }),
    [shard1, shard2, shard3, keyFile, keyFilePath, setKeyFile, resetAll],
  );
  return <RecoveryContext.Provider value={value}>{children}</RecoveryContext.Provider>;
}

/** Returns the shared recovery state; throws when called outside a RecoveryProvider. */
export function useRecovery(): RecoveryState {
  const state = useContext(RecoveryContext);
  if (state === null) throw new Error('useRecovery must be used within a RecoveryProvider');
  return state;
}
