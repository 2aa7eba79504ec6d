// Controls the connectivity flag that jsdom would otherwise always report as online.
import { act } from '@testing-library/react';

let online = false;
Object.defineProperty(window.navigator, 'onLine', { configurable: true, get: () => online });

/** Starts every test offline, the state the tool expects. */
export function resetNetwork(): void {
  online = false;
}

/** Flips the flag and fires the matching window event, as the web view does. */
export function goOnline(flag: boolean): void {
  act(() => {
    online = flag;
    window.dispatchEvent(new Event(flag ? 'online' : 'offline'));
  });
}

/** Sets the flag without an event, as read when a page is first shown. */
export function startOnline(): void {
  online = true;
}
