import { useEffect, useState } from 'react';

/**
 * Returns true while the web view reports a network connection: the flag read when
 * the page is shown, then kept up to date by the window's online/offline events
 * until the page is left. The flag is read again once the listeners are in place,
 * because an event fired between the first render and the subscription is lost.
 */
export function useOnline(): boolean {
  const [online, setOnline] = useState(() => navigator.onLine);
  useEffect(() => {
    const goOnline = () => setOnline(true);
    const goOffline = () => setOnline(false);
    window.addEventListener('online', goOnline);
    window.addEventListener('offline', goOffline);
    setOnline(navigator.onLine);
    return () => {
      window.removeEventListener('online', goOnline);
      window.removeEventListener('offline', goOffline);
    };
  }, []);
  return online;
}
