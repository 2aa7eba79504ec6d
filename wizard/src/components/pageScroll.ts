import { useLayoutEffect } from 'react';
import { useLocation } from 'react-router-dom';

/**
 * Brings each newly shown page to its top. The document keeps its scroll offset across
 * routes, so a page left from far down (the signing page below a long review) would open
 * the next one (`/signed`) past its title and saved path.
 */
export function useTopOfEachPage() {
  const { pathname } = useLocation();
  useLayoutEffect(() => {
    const root = document.scrollingElement ?? document.documentElement;
    root.scrollTop = 0;
  }, [pathname]);
}
