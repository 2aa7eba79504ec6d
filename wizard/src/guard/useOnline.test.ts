import { renderHook } from '@testing-library/react';
import { expect, test } from 'vitest';
import { useOnline } from './useOnline';

test('a change with no event between the first render and the subscription is seen', () => {
  // The flag is true for the render's read only, as when the connection drops while
  // the page's code is still being loaded and its offline event fires too early.
  let reads = 0;
  const original = Object.getOwnPropertyDescriptor(window.navigator, 'onLine');
  Object.defineProperty(window.navigator, 'onLine', {
    configurable: true,
    get: () => reads++ === 0,
  });
  try {
    const { result } = renderHook(() => useOnline());
    expect(result.current).toBe(false);
  } finally {
    if (original) Object.defineProperty(window.navigator, 'onLine', original);
  }
});
