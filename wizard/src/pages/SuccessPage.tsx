import { useLocation, useNavigate } from 'react-router-dom';
import { KeyCounts } from '../components/KeyCounts';
import type { SavedFile } from '../native/types';
import { useRecovery } from '../state/RecoveryContext';

/** What step 4 hands over when it opens this page. */
export interface SuccessState {
  file: SavedFile | null;
}

const TIPS = [
  '请立即将导出的文件转移到安全的存储位置',
  '建议删除本应用中的所有临时数据',
  '切勿将私钥文件分享给任何人',
  '定期备份私钥文件到多个安全位置',
];

/** Shown once the recovered-key file was saved; "返回首页" forgets everything entered. */
export function SuccessPage() {
  const { resetAll } = useRecovery();
  const navigate = useNavigate();
  const file = (useLocation().state as SuccessState | null)?.file ?? null;
  const goHome = () => {
    resetAll();
    navigate('/');
  };
  return (
    <div className="container">
      <div className="card success-card">
        <div className="icon-wrapper success-icon-wrapper">
          <span className="success-icon">✓</span>
        </div>
        <h1 className="success-title">恢复成功</h1>
        <p className="success-description">私钥已成功恢复并导出到文件</p>
        {file && (
          <div className="saved-file">
            <div className="file-name" title={file.fileName}>
              {file.fileName}
            </div>
            <div className="file-path-small" title={file.path}>
              {file.path}
            </div>
          </div>
        )}
        {file?.summary && <KeyCounts summary={file.summary} />}
        <div className="security-tips">
          <h3>
            <span>🔒</span> 安全提示
          </h3>
          <ul>
            {TIPS.map((tip) => (
              <li key={tip}>{tip}</li>
            ))}
          </ul>
        </div>
        <button type="button" className="btn-home" onClick={goHome}>
          返回首页
        </button>
      </div>
    </div>
  );
}
