// Waiting for the screen to show what the page just rendered.

/**
 * Resolves once the page's current state has been painted: after the second
 * animation frame from now (callbacks of the first frame run before that frame
 * is painted, those of the second after it). A page that gets no frames, as in
 * a hidden window, resolves after `fallbackMs` instead.
 */
export function afterNextPaint(fallbackMs = 100): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, fallbackMs);
    const done = () => {
      clearTimeout(timer);
      resolve();
    };
    if (typeof requestAnimationFrame !== 'function') return;
    requestAnimationFrame(() => requestAnimationFrame(done));
  });
}
