import { useState } from 'react';
import { ErrorMessage } from '../components/ErrorMessage';
import { useOnline } from '../guard/useOnline';
import { invoke, isCancelled } from '../native/invoke';
import type { WatchOnlyFile } from '../native/types';
import { useMnemonicKeys, usePracticeArgs } from '../state/RecoveryContext';

/**
 * "导出观察钱包" on the pages that end a run: the shell recovers again from the held
 * mnemonics and wallet data file and saves the addresses and public keys only, where the
 * user chooses, behind the overlay. Shows the saved file, or the failure in the error line
 * (nothing for a closed dialog). Nothing when the wizard holds no mnemonics.
 */
export function WatchOnlyExport() {
  const keys = useMnemonicKeys();
  const dialog = usePracticeArgs();
  const online = useOnline();
  const [busy, setBusy] = useState(false);
  const [saved, setSaved] = useState<WatchOnlyFile | null>(null);
  const [message, setMessage] = useState('');
  if (keys === null) return null;

  const exportFile = async () => {
    setBusy(true);
    setMessage('');
    try {
      setSaved(await invoke<WatchOnlyFile>('export_watch_only', { ...keys, ...dialog }));
    } catch (text) {
      setMessage(isCancelled(String(text)) ? '' : String(text));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="watch-only">
      <button
        type="button"
        className="btn-outline"
        disabled={busy || online}
        onClick={() => void exportFile()}
      >
        {busy ? '导出中...' : '导出观察钱包'}
      </button>
      {saved !== null && (
        <div className="saved-file">
          <div className="file-name" title={saved.fileName}>
            {saved.fileName}
          </div>
          <div className="file-path-small" title={saved.path}>
            {saved.path}
          </div>
          <div className="file-lines">{`共 ${saved.addresses} 个地址，不含私钥`}</div>
        </div>
      )}
      <ErrorMessage message={message} />
      {busy && (
        <div className="loading-overlay">
          <div className="spinner" />
          <div className="loading-text">正在导出观察钱包...</div>
          <div className="loading-hint">请稍候，这可能需要几秒钟</div>
        </div>
      )}
    </div>
  );
}
