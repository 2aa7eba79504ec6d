// Renders the wizard's routes in memory, optionally with shared values already set.
import { render, screen } from '@testing-library/react';
import { useEffect, useState, type ReactNode } from 'react';
import { MemoryRouter, useLocation } from 'react-router-dom';
import { entropyToMnemonic } from '@scure/bip39';
import { wordlist } from '@scure/bip39/wordlists/english';
import { AppRoutes, ROUTER_FUTURE } from '../App';
import { RecoveryProvider, useRecovery } from '../state/RecoveryContext';

export interface Seed {
  shard1?: string;
  shard2?: string;
  shard3?: string;
  keyFile?: string;
  keyFilePath?: string;
}

function Seeded({ seed, children }: { seed: Seed; children: ReactNode }) {
  const recovery = useRecovery();
  const [ready, setReady] = useState(false);
  useEffect(() => {
    if (seed.shard1 !== undefined) recovery.setShard1(seed.shard1);
    if (seed.shard2 !== undefined) recovery.setShard2(seed.shard2);
    if (seed.shard3 !== undefined) recovery.setShard3(seed.shard3);
    if (seed.keyFile !== undefined) recovery.setKeyFile(seed.keyFile, seed.keyFilePath ?? '');
    setReady(true);
    // Seeds once, before the page is first shown.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return ready ? <>{children}</> : null;
}

function LocationProbe() {
  return <output data-testid="location">{useLocation().pathname}</output>;
}

/** Says whether any mnemonic, wallet data file text or passphrase is still held in the shared state. */
function EnteredProbe() {
  const { shard1, shard2, shard3, keyFile, passphrase, passphraseAgain } = useRecovery();
  return (
    <output data-testid="entered">
      {[shard1, shard2, shard3, keyFile, passphrase, passphraseAgain].some((t) => t !== '')
        ? 'kept'
        : 'empty'}
    </output>
  );
}

/**
 * Renders the route table at `path`; `location()` returns the current path, `entered()`
 * 'kept' while a mnemonic, the wallet data file text or a passphrase is held, else 'empty'.
 */
export function renderWizard(path: string, seed: Seed = {}) {
  const view = render(
    <RecoveryProvider>
      <MemoryRouter initialEntries={[path]} future={ROUTER_FUTURE}>
        <Seeded seed={seed}>
          <AppRoutes />
          <LocationProbe />
          <EnteredProbe />
        </Seeded>
      </MemoryRouter>
    </RecoveryProvider>,
  );
  return {
    ...view,
    location: () => screen.getByTestId('location').textContent,
    entered: () => screen.getByTestId('entered').textContent,
  };
}

/** The 24 words of a valid mnemonic (checksum included) made from `start`; different starts give different words. */
export function sampleWords(start: number): string[] {
  const entropy = Uint8Array.from({ length: 32 }, (_, i) => (start * 101 + i * 37 + 1) & 0xff);
  return entropyToMnemonic(entropy, wordlist).split(' ');
}
