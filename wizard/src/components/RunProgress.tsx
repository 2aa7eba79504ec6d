// The running overlay's count of records done, the time left, and the stop button.
import { useEffect, useRef, useState } from 'react';
import { readRunProgress } from '../keyfile/recoveryRun';

/** How often the shell is asked; the count moves at least once a second. */
export const PROGRESS_POLL_MS = 400;
/** Chunks seen done before the time left is estimated. */
const CHUNKS_BEFORE_ESTIMATE = 3;

/** A count with thousands separators: 45,000. */
export function groupThousands(n: number): string {
  return n.toLocaleString('en-US');
}

/** The time left as the overlay shows it: seconds under a minute, else minutes and seconds. */
export function timeLeftText(seconds: number): string {
  const s = Math.max(1, Math.round(seconds));
  if (s < 60) return `预计剩余约 ${s} 秒`;
  return `预计剩余约 ${Math.floor(s / 60)} 分 ${s % 60} 秒`;
}

type Shown = { done: number; total: number; secondsLeft: number | null };

/**
 * Mounted while a run shows its overlay: asks the shell for the count every
 * PROGRESS_POLL_MS, and shows "已完成 N / M 条记录", then the time left once a few
 * chunks are done, and "取消", which calls `onStop` once. A run the shell does
 * one piece at once (a small file) shows only the button.
 */
export function RunProgress({ onStop }: { onStop: () => void }) {
  const [shown, setShown] = useState<Shown | null>(null);
  const [stopping, setStopping] = useState(false);
  // The first count seen above 0 and when, and how many different counts since.
  const first = useRef<{ done: number; at: number } | null>(null);
  const changes = useRef(0);

  useEffect(() => {
    let live = true;
    let last = -1;
    const poll = async () => {
      const p = await readRunProgress();
      if (!live || p === null || p.total <= 0) return;
      const now = performance.now();
      if (p.done !== last) {
        last = p.done;
        if (p.done > 0) {
          if (first.current === null) first.current = { done: p.done, at: now };
          else changes.current += 1;
        }
      }
      let secondsLeft: number | null = null;
      const start = first.current;
      if (start !== null && changes.current >= CHUNKS_BEFORE_ESTIMATE - 1 && p.done > start.done) {
        const perSecond = ((p.done - start.done) * 1000) / (now - start.at);
        secondsLeft = (p.total - p.done) / perSecond;
      }
      setShown({ done: p.done, total: p.total, secondsLeft });
    };
    const timer = window.setInterval(() => void poll(), PROGRESS_POLL_MS);
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, []);

  const stop = () => {
    setStopping(true);
    onStop();
  };

  return (
    <>
      {shown !== null && (
        <div className="loading-progress">
          已完成 {groupThousands(shown.done)} / {groupThousands(shown.total)} 条记录
        </div>
      )}
      {shown !== null && shown.secondsLeft !== null && (
        <div className="loading-hint">{timeLeftText(shown.secondsLeft)}</div>
      )}
      <button type="button" className="btn-cancel-run" disabled={stopping} onClick={stop}>
        取消
      </button>
    </>
  );
}
