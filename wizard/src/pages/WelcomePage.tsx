import { useEffect, useState } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { ErrorMessage } from '../components/ErrorMessage';
import { OnlineWarning } from '../components/OnlineWarning';
import { useOnline } from '../guard/useOnline';
import { invoke } from '../native/invoke';
import { loadPracticeKit } from '../practice/practiceKit';
import { useRecovery } from '../state/RecoveryContext';

/** Shown when the window had to load the start page again after the page's process ended. */
export const RESTARTED_TEXT = '页面意外退出，已自动重新启动，请重新开始操作。';

const FEATURES = [
  '需要 3 份助记词 + 1 份钱包数据文件',
  '完全离线操作，保障安全',
  '自动导出恢复的私钥到文件',
  '向导式操作，简单易用',
];

/**
 * Start page: what the tool does, the core's version, and the buttons (blocked while
 * online): the recovery, the signing page and the drill. Choosing the recovery or the
 * signing page ends a drill; "演练模式" starts one from an emptied state.
 */
export function WelcomePage() {
  const online = useOnline();
  const navigate = useNavigate();
  const { resetAll, setPractice, setSigning } = useRecovery();
  const [message, setMessage] = useState('');
  const [loadingKit, setLoadingKit] = useState(false);
  // The desktop window loads the start page with this query after a crash.
  const restarted = new URLSearchParams(useLocation().search).has('restarted');
  const [version, setVersion] = useState('');

  // Asked each time the page is shown; a failure only hides the badge.
  useEffect(() => {
    let shown = true;
    invoke<string>('version').then(
      (text) => {
        if (shown) setVersion(typeof text === 'string' ? text : '');
      },
      (err) => console.error('获取版本失败:', err),
    );
    return () => {
      shown = false;
    };
  }, []);

  const startRecovery = () => {
    setPractice(null);
    setSigning(false);
    navigate('/shard1');
  };
  const startSigning = () => {
    setPractice(null);
    setSigning(false);
    navigate('/sign');
  };
  const startDrill = async () => {
    setLoadingKit(true);
    const kit = await loadPracticeKit();
    setLoadingKit(false);
    if (typeof kit === 'string') {
      setMessage(kit);
      return;
    }
    setMessage('');
    resetAll();
    setPractice(kit);
    navigate('/shard1');
  };

  return (
    <div className="container">
      <div className="card welcome-card">
        <h1>🔐 Kestrune 私钥恢复工具</h1>
        <p className="subtitle">MPC 私钥分片恢复向导</p>
        {restarted && (
          <p className="restart-notice" role="status">
            {RESTARTED_TEXT}
          </p>
        )}

        <div className="info-section">
          <h3>工具说明</h3>
          <p>本工具用于从 MPC（多方计算）私钥分片中恢复完整的私钥。</p>
          <div className="features">
            {FEATURES.map((text) => (
              <div key={text} className="feature-item">
                <span className="feature-icon">✓</span>
                <span>{text}</span>
              </div>
            ))}
          </div>
          {online && (
            <OnlineWarning text="检测到网络连接。此工具必须在离线环境下使用，请断开网络连接后再继续操作。" />
          )}
        </div>

        <button type="button" className="btn-primary" disabled={online} onClick={startRecovery}>
          {online ? '请先断开网络连接' : '开始恢复'}
        </button>
        <div className="welcome-actions">
          <button type="button" className="btn-outline" disabled={online} onClick={startSigning}>
            签名交易
          </button>
          <button
            type="button"
            className="btn-outline"
            disabled={online || loadingKit}
            onClick={() => void startDrill()}
          >
            演练模式
          </button>
        </div>
        <ErrorMessage message={message} />

        {version !== '' && (
          <div className="version-badge">
            <span className="version-label">{`sdk: ${version}`}</span>
          </div>
        )}
      </div>
    </div>
  );
}
