import { useEffect } from 'react';

/** Prevents the default action of a drag event and stops its propagation. */
export function cancelDrag(event: Pick<Event, 'preventDefault' | 'stopPropagation'>): void {
  event.preventDefault();
  event.stopPropagation();
}

/**
 * Cancels every dragover and drop that reaches `doc`, so a file dropped anywhere but
 * the wallet file drop area is neither opened nor navigated to by the web view.
 * Listens in the bubbling phase, after the page's own handlers. Returns the undo.
 */
export function installDocumentDragCancel(doc: Document): () => void {
  doc.addEventListener('dragover', cancelDrag);
  doc.addEventListener('drop', cancelDrag);
  return () => {
    doc.removeEventListener('dragover', cancelDrag);
    doc.removeEventListener('drop', cancelDrag);
  };
}

/** Keeps the document-wide drag cancelling in place while the calling component is mounted. */
export function useDocumentDragCancel(): void {
  useEffect(() => installDocumentDragCancel(document), []);
}
