import { useId, useState, type KeyboardEvent } from 'react';
import { useNavigate } from 'react-router-dom';
import { ErrorMessage } from '../components/ErrorMessage';
import { OnlineWarning } from '../components/OnlineWarning';
import { RunProgress } from '../components/RunProgress';
import { StepHeader } from '../components/StepHeader';
import { cancelDrag } from '../guard/dragCancel';
import { useOnline } from '../guard/useOnline';
import { EncryptionFields } from '../keyfile/EncryptionFields';
import { useKeyFileDrop } from '../keyfile/useKeyFileDrop';
import { useRecoveryRun } from '../keyfile/useRecoveryRun';
import { STEP_ONLINE_WARNING } from '../messages';
import { useRecovery } from '../state/RecoveryContext';

/**
 * Step 4: choose or drop the wallet data file, then run the recovery and the save. Entered
 * from the signing page, its last button leads back there instead, with nothing recovered.
 */
export function KeyFilePage() {
  const { keyFile, keyFilePath, resetAll, signing } = useRecovery();
  const online = useOnline();
  const navigate = useNavigate();
  const [message, setMessage] = useState('');
  const fileArea = useKeyFileDrop(online, setMessage);
  const { running, verifying, finish, verify, stop } = useRecoveryRun(online, setMessage);

  const startOver = () => {
    resetAll();
    setMessage('');
    navigate('/');
  };

  const fileName = keyFilePath.slice(keyFilePath.lastIndexOf('/') + 1);
  const placeholderText = useId();
  const placeholderHint = useId();

  // Enter and Space open the dialog as a click does (and as on a button; Space
  // must not scroll). A held key repeats: one dialog is enough. While online
  // chooseByDialog refuses, as it does for a click.
  const chooseByKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    if (!event.repeat) void fileArea.chooseByDialog();
  };

  return (
    <div className="container" onDragOver={cancelDrag} onDrop={cancelDrag}>
      <div className="card step-card">
        <StepHeader step={4} heading="📁 导入钱包数据文件" />
        {online && <OnlineWarning text={STEP_ONLINE_WARNING} />}

        <div className="input-section">
          <p className="instruction-text">选择钱包数据文件</p>
          <div
            className={online ? 'file-upload-area blocked' : 'file-upload-area'}
            onDragOver={fileArea.onDragOver}
            onDragLeave={fileArea.onDragLeave}
            onDrop={fileArea.onDrop}
          >
            {keyFilePath === '' ? (
              <div
                className={fileArea.dragging ? 'upload-placeholder dragging' : 'upload-placeholder'}
                role="button"
                tabIndex={online ? -1 : 0}
                aria-disabled={online || undefined}
                aria-labelledby={placeholderText}
                aria-describedby={placeholderHint}
                onClick={fileArea.chooseByDialog}
                onKeyDown={chooseByKey}
              >
                <div className="upload-icon" aria-hidden="true">
                  📂
                </div>
                <div className="upload-text" id={placeholderText}>
                  {fileArea.dragging ? '松开鼠标上传' : '点击选择或拖拽文件'}
                </div>
                <div className="upload-hint" id={placeholderHint}>
                  支持 CSV 格式
                </div>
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
                <button type="button" className="btn-change" onClick={fileArea.chooseByDialog}>
                  更换文件
                </button>
              </div>
            )}
          </div>
          {!signing && <EncryptionFields disabled={running} />}
          <ErrorMessage message={message} />

          {running && (
            <div className="loading-overlay">
              <div className="spinner" />
              <div className="loading-text">正在恢复私钥...</div>
              <div className="loading-hint">请稍候，这可能需要几秒钟</div>
              <RunProgress onStop={stop} />
            </div>
          )}
        </div>

        <div className="button-group">
          <button type="button" className="btn-secondary" disabled={running} onClick={startOver}>
            重新开始
          </button>
          {signing ? (
            <button
              type="button"
              className="btn-primary"
              disabled={keyFile === '' || online}
              onClick={() => navigate('/sign')}
            >
              返回签名页
            </button>
          ) : (
            <>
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
            </>
          )}
        </div>
      </div>
    </div>
  );
}
