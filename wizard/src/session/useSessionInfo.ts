import { useEffect, useState } from 'react';
import { invoke } from '../native/invoke';
import type { SessionInfo } from '../native/types';

/** What the page knows of its session: nothing live until the shell says so. */
const NOT_LIVE: SessionInfo = { liveImage: false };

/**
 * Returns the shell's `session_info` answer, asked once when the calling page mounts:
 * whether the window runs in the live USB image's kiosk session and, when `path` is
 * given, whether that saved file lives only in memory. Not live until it answers, and
 * for good when the call fails: a shell without the command is no live image.
 */
export function useSessionInfo(path?: string): SessionInfo {
  const [info, setInfo] = useState<SessionInfo>(NOT_LIVE);
  useEffect(() => {
    let shown = true;
    invoke<SessionInfo>('session_info', path === undefined ? {} : { path }).then(
      (answer) => {
        if (shown && answer?.liveImage === true) {
          setInfo({ liveImage: true, inMemory: answer.inMemory });
        }
      },
      () => {},
    );
    return () => {
      shown = false;
    };
  }, [path]);
  return info;
}
