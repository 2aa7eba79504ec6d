import { useNavigate } from 'react-router-dom';
import { useRecovery } from '../state/RecoveryContext';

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
