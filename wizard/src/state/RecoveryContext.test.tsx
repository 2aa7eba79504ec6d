import { render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { useRecovery } from './RecoveryContext';

describe('useRecovery', () => {
  it('outside a RecoveryProvider raises the documented error', () => {
    function Orphan() {
      useRecovery();
      return null;
    }
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<Orphan />)).toThrow('useRecovery must be used within a RecoveryProvider');
    quiet.mockRestore();
  });
});
