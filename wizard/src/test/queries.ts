// Finding what the pages show the way a person (or an assistive tool) finds it.
import { screen, within } from '@testing-library/react';

const WARNING_TITLE = '⚠️ 网络连接警告';

const isWarning = (alert: HTMLElement) => within(alert).queryByText(WARNING_TITLE) !== null;

/** The network warning panel, or null while none is shown. */
export function networkWarning(): HTMLElement | null {
  const warnings = screen.queryAllByRole('alert').filter(isWarning);
  if (warnings.length > 1) throw new Error(`${warnings.length} network warnings shown`);
  return warnings[0] ?? null;
}

/** The text of the page's one error line, or null while none is shown. */
export function errorLine(): string | null {
  const lines = screen.queryAllByRole('alert').filter((alert) => !isWarning(alert));
  if (lines.length > 1) throw new Error(`${lines.length} error lines shown`);
  return lines[0]?.textContent ?? null;
}

/** The texts shown with a hover title, in page order: a chosen or saved file's name and path. */
export function titledTexts(): Array<string | null> {
  return screen.queryAllByTitle(/./).map((el) => el.textContent);
}

/** The key counts as shown, each label followed by its number, or null while none are shown. */
export function shownCounts(): string | null {
  const labels = screen.queryAllByRole('term');
  const numbers = screen.queryAllByRole('definition');
  if (labels.length === 0 && numbers.length === 0) return null;
  if (labels.length !== numbers.length) throw new Error('a count without its label');
  return labels.map((label, i) => `${label.textContent}${numbers[i].textContent}`).join('');
}
