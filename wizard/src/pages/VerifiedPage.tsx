import { useLocation, useNavigate } from 'react-router-dom';
import { KeyCounts } from '../components/KeyCounts';
import type { KeyFileSummary } from '../native/types';
import { useRecovery } from '../state/RecoveryContext';

/** What step 4 hands over when it opens this page. */
export interface VerifiedState {
  summary: KeyFileSummary;
}

/** Shown once every key was rebuilt and proven without saving any; "返回首页" forgets everything. */
export function VerifiedPage() {
  const { resetAll } = useRecovery();
  const navigate = useNavigate();
  const summary = (useLocation().state as VerifiedState | null)?.summary;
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
        <h1 className="success-title">备份验证通过</h1>
        <p className="success-description">全部私钥均已重建，并通过地址校验</p>
        {summary && <KeyCounts summary={summary} />}
        <p className="no-key-saved">未保存任何私钥</p>
        <button type="button" className="btn-home" onClick={goHome}>
          返回首页
        </button>
      </div>
    </div>
  );
}
