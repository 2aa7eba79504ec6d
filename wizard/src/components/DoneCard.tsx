import type { ReactNode } from 'react';
import { useNavigate } from 'react-router-dom';
import { useRecovery } from '../state/RecoveryContext';

/**
 * The card of the pages that end a run (saved, verified): the green check,
 * `title`, `description`, the page's own content, then "返回首页", which
 * forgets everything entered and goes to the start page.
 */
export function DoneCard({
  title,
  description,
  children,
}: {
  title: string;
  description: string;
  children?: ReactNode;
}) {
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
        <h1 className="success-title">{title}</h1>
        <p className="success-description">{description}</p>
        {children}
        <button type="button" className="btn-home" onClick={goHome}>
          返回首页
        </button>
      </div>
    </div>
  );
}
