import { useState, type DragEvent } from 'react';
import { useNavigate } from 'react-router-dom';
import { ErrorMessage } from '../components/ErrorMessage';
import { OnlineWarning } from '../components/OnlineWarning';
import { StepHeader } from '../components/StepHeader';
import { cancelDrag } from '../guard/dragCancel';
import { useOnline } from '../guard/useOnline';
import { afterNextPaint } from '../keyfile/afterPaint';
import { isCsvName, readFileText } from '../keyfile/droppedFile';
import { runRecovery, runVerification } from '../keyfile/recoveryRun';
import { OFFLINE_REQUIRED, STEP_ONLINE_WARNING } from '../messages';
import { trimSpace } from '../mnemonic/validate';
import { invoke, isCancelled } from '../native/invoke';
import type { SelectedFile } from '../native/types';
import { useRecovery } from '../state/RecoveryContext';

/** Step 4: choose or drop the wallet data file, then run the recovery and the save. */
export function KeyFilePage() {
  const { shard1, shard2, shard3, keyFile, keyFilePath, setKeyFile, resetAll } = useRecovery();
  const online = useOnline();
  const navigate = useNavigate();
  const [message, setMessage] = useState('');
  const [running, setRunning] = useState(false);
  const [verifying, setVerifying] = useState(false);
  const [dragging, setDragging] = useState(false);

  const chooseByDialog = async () => {
    if (online) return;
    try {
      const file = await invoke<SelectedFile>('select_key_file');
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
    // While online the area takes no pointer input; this mirrors that for any drop that still arrives.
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

  const startOver = () => {
    resetAll();
    setMessage('');
    navigate('/');
  };

  /** Starts either run: false (with its message shown) when it must not start, else marks the page running. */
  const startRun = () => {
    if (online) {
      setMessage(OFFLINE_REQUIRED);
      return false;
    }
    if (trimSpace(keyFile) === '') {
      setMessage('请先选择私钥文件');
      return false;
    }
    setRunning(true);
    setMessage('');
    return true;
  };

  /**
   * Runs the core once (a recovery or a verification) behind the overlay: on success the
   * mnemonics and the wallet data file are no longer needed and the page moves on; otherwise
   * the run's message stays on this step.
   */
  const run = async (
    work: () => Promise<{ route: string; state: unknown } | { message: string }>,
    verifying: boolean,
  ) => {
    if (!startRun()) return;
    setVerifying(verifying);
    try {
      // The overlay reaches the screen before the run starts, even a short one.
      await afterNextPaint();
      const outcome = await work();
      if ('route' in outcome) {
        resetAll();
        navigate(outcome.route, { state: outcome.state });
      } else setMessage(outcome.message);
    } finally {
      setRunning(false);
      setVerifying(false);
    }
  };

  const inputs = { shard1, shard2, shard3, keyFile };
  const finish = () =>
    run(async () => {
      const outcome = await runRecovery(inputs);
      return outcome.saved
        ? { route: '/success', state: { file: outcome.file } }
        : { message: outcome.message };
    }, false);
  const verify = () =>
    run(async () => {
      const outcome = await runVerification(inputs);
      return outcome.verified
        ? { route: '/verified', state: { summary: outcome.summary } }
        : { message: outcome.message };
    }, true);

  const fileName = keyFilePath.slice(keyFilePath.lastIndexOf('/') + 1);

  return (
    <div className="container" onDragOver={cancelDrag} onDrop={cancelDrag}>
      <div className="card step-card">
        <StepHeader step={4} heading="📁 导入钱包数据文件" />
        {online && <OnlineWarning text={STEP_ONLINE_WARNING} />}

        <div className="input-section">
          <p className="instruction-text">选择钱包数据文件</p>
          <div
            className={online ? 'file-upload-area blocked' : 'file-upload-area'}
            onDragOver={onDragOver}
            onDragLeave={onDragLeave}
            onDrop={onDrop}
          >
            {keyFilePath === '' ? (
              <div
                className={dragging ? 'upload-placeholder dragging' : 'upload-placeholder'}
                onClick={chooseByDialog}
              >
                <div className="upload-icon">📂</div>
                <div className="upload-text">
                  {dragging ? '松开鼠标上传' : '点击选择或拖拽文件'}
                </div>
                <div className="upload-hint">支持 CSV 格式</div>
              </div>
            ) : (
              <div className="file-selected">
                <div className="file-icon">✓</div>
                <div className="file-info">
                  <div className="file-name" title={fileName}>
                    {fileName}
                  </div>
                  <div className="file-path-small" title={keyFilePath}>
                    {keyFilePath}
                  </div>
                </div>
                <button type="button" className="btn-change" onClick={chooseByDialog}>
                  更换文件
                </button>
              </div>
            )}
          </div>
          <ErrorMessage message={message} />

          {running && (
            <div className="loading-overlay">
              <div className="spinner" />
              <div className="loading-text">正在恢复私钥...</div>
              <div className="loading-hint">请稍候，这可能需要几秒钟</div>
            </div>
          )}
        </div>

        <div className="button-group">
          <button type="button" className="btn-secondary" disabled={running} onClick={startOver}>
            重新开始
          </button>
          <button
            type="button"
            className="btn-outline"
            disabled={keyFile === '' || running || online}
            onClick={verify}
          >
            {verifying ? '验证中...' : '仅验证备份'}
          </button>
          <button
            type="button"
            className="btn-primary"
            disabled={keyFile === '' || running || online}
            onClick={finish}
          >
            {running && !verifying ? '处理中...' : '完成恢复'}
          </button>
        </div>
      </div>
    </div>
  );
}
