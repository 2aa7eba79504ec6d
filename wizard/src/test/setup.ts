import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach, beforeEach } from 'vitest';
import { removeBridge } from './fakeBridge';
import { resetNetwork } from './network';

beforeEach(() => resetNetwork());

afterEach(() => {
  cleanup();
  removeBridge();
});

// CI machines are small and busy: give asynchronous queries more time than
// the one-second default before they fail.
configure({ asyncUtilTimeout: 5000 });
