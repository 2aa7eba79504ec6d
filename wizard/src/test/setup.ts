import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach, beforeEach } from 'vitest';
import { resetNetwork } from './network';

beforeEach(() => resetNetwork());

afterEach(() => {
  cleanup();
  delete window.__kestrune;
});
