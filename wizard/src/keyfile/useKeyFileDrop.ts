// Step 4's file area: choosing the wallet data file in the open dialog or dropping it
// on the area.
import { useState, type DragEvent } from 'react';
import { cancelDrag } from '../guard/dragCancel';
import { invoke, isCancelled } from '../native/invoke';
import type { SelectedFile } from '../native/types';
import { usePracticeArgs, useRecovery } from '../state/RecoveryContext';
import { isCsvName, readFileText } from './droppedFile';

/**
 * The file area's state and handlers. A chosen or dropped file becomes the shared
 * wallet data file and clears `setMessage`'s line; a refused or unreadable one leaves
 * its message there. While `online` nothing is taken.
 */
export function useKeyFileDrop(online: boolean, setMessage: (text: string) => void) {
  const { setKeyFile } = useRecovery();
  const dialog = usePracticeArgs();
  const [dragging, setDragging] = useState(false);

  const chooseByDialog = async () => {
    if (online) return;
    try {
      const file = await invoke<SelectedFile>('select_key_file', dialog);
      setKeyFile(file.content, file.path);
      setMessage('');
    } catch (text) {
      if (!isCancelled(String(text))) setMessage('读取文件失败: ' + String(text));
    }
  };

  const onDragOver = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    if (!online) setDragging(true);
  };

  const onDragLeave = (event: DragEvent<HTMLDivElement>) => {
    const into = event.relatedTarget;
    if (into instanceof Node && event.currentTarget.contains(into)) return;
    setDragging(false);
  };

  const onDrop = async (event: DragEvent<HTMLDivElement>) => {
    cancelDrag(event);
    setDragging(false);
    // While online the area takes no pointer input; this mirrors that for any drop
    // that still arrives.
    if (online) return;
    const file = event.dataTransfer?.files?.[0];
    if (!file) return;
    if (!isCsvName(file.name)) {
      setMessage('只支持 CSV 格式文件');
      return;
    }
    try {
      setKeyFile(await readFileText(file), file.name);
      setMessage('');
    } catch (err) {
      setMessage('读取文件失败: ' + String(err));
    }
  };

  return { dragging, chooseByDialog, onDragOver, onDragLeave, onDrop };
}
