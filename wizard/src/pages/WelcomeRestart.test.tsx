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
    renderWizard(path);
    await screen.findByText('sdk: v1');
    // The test's own probes are <output> elements, also of the status role.
    const notices = screen.queryAllByRole('status').filter((el) => el.tagName !== 'OUTPUT');
    expect(notices.map((el) => el.textContent)).toEqual(lines);
  });
});
