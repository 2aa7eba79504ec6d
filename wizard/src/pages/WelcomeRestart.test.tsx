import { screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installBridge } from '../test/fakeBridge';
import { renderWizard } from '../test/renderWizard';
import { RESTARTED_TEXT } from './WelcomePage';

describe('welcome page after the window restarted the page', () => {
  it.each([
    ['/?restarted=1', [RESTARTED_TEXT]],
    ['/', []],
  ])('at %s shows %j', async (path, lines) => {
    installBridge({ version: () => 'v1' });
    const { container } = renderWizard(path);
    await screen.findByText('sdk: v1');
    expect([...container.querySelectorAll('.restart-notice')].map((el) => el.textContent)).toEqual(
      lines,
    );
  });
});
