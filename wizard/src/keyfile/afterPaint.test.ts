import { afterEach, describe, expect, it, vi } from 'vitest';
import { afterNextPaint } from './afterPaint';

describe('afterNextPaint', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('resolves on the second animation frame, not the first', async () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => frames.push(cb));
    let resolved = false;
    const painted = afterNextPaint(60_000).then(() => (resolved = true));
    frames.shift()!(0);
    await Promise.resolve();
    expect(resolved).toBe(false);
    frames.shift()!(16);
    await painted;
    expect(resolved).toBe(true);
  });

  it('resolves after the fallback time when no frames come', async () => {
    vi.stubGlobal('requestAnimationFrame', () => 0);
    await expect(afterNextPaint(5)).resolves.toBeUndefined();
  });
});
