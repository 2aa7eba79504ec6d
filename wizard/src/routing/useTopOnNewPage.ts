import { useLayoutEffect } from 'react';
import { useLocation } from 'react-router-dom';

/**
 * Shows each new page from its top. The window keeps its scroll across a move within the
 * wizard, so a page reached from far down another (the signed page after "签名并保存" at
 * the end of a long review) would open with its title and saved file out of view.
 */
export function useTopOnNewPage() {
  const { pathname } = useLocation();
  useLayoutEffect(() => {
    const root = document.scrollingElement;
    if (root) root.scrollTop = 0;
  }, [pathname]);
}
