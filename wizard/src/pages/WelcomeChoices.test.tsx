import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { goOnline } from '../test/network';
import { renderWizard } from '../test/renderWizard';
import { installSigningBridge } from '../test/signingAnswers';

const NEW_CHOICES = ['签名交易', '演练模式'];

describe('welcome page choices beside the recovery', () => {
  it('follows the online guard like the start button, and asks the shell nothing meanwhile', () => {
    const bridge = installSigningBridge();
    renderWizard('/');
    goOnline(true);
    for (const name of NEW_CHOICES) {
      const choice = screen.getByRole('button', { name });
      expect(choice).toBeDisabled();
      fireEvent.click(choice);
    }
    expect(bridge.names()).toEqual(['version']);
    goOnline(false);
    for (const name of NEW_CHOICES) expect(screen.getByRole('button', { name })).toBeEnabled();
  });

  it('"签名交易" opens the signing page keeping what was entered', async () => {
    installSigningBridge();
    const view = renderWizard('/', { shard1: 'kept text' });
    fireEvent.click(screen.getByRole('button', { name: '签名交易' }));
    await waitFor(() => expect(view.location()).toBe('/sign'));
    expect(view.entered()).toBe('kept');
    expect(screen.getByRole('heading', { level: 2 })).toHaveTextContent('签名交易');
  });
});
