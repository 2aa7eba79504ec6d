import { useEffect, useState } from 'react';
import { invoke } from '../native/invoke';
import type { SessionInfo } from '../native/types';

/**
 * Returns true once the shell said (`session_info`, asked once when the calling page
 * mounts) that the window runs in the live USB image's kiosk session. False until it
 * answers, and for good when the call fails: a shell without the command is no live image.
 */
export function useLiveImage(): boolean {
  const [live, setLive] = useState(false);
  useEffect(() => {
    let shown = true;
    invoke<SessionInfo>('session_info').then(
      (info) => {
        if (shown) setLive(info?.liveImage === true);
      },
      () => {},
    );
    return () => {
      shown = false;
    };
  }, []);
  return live;
}
