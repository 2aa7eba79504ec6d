import { useNavigate } from 'react-router-dom';
import { useRecovery } from '../state/RecoveryContext';

/** The band's text: a drill runs on public mnemonics, never a real wallet. */
export const PRACTICE_BAND_TEXT = '演练模式：使用公开的练习助记词，不是真实钱包';

/**
 * The band shown above every page while a drill runs, with "退出演练", which forgets
 * everything entered, ends the drill and goes to the start page. Nothing while no drill runs.
 */
export function PracticeBand() {
  const { practice, resetAll, setPractice } = useRecovery();
  const navigate = useNavigate();
  if (practice === null) return null;
  const leave = () => {
    resetAll();
    setPractice(null);
    navigate('/');
  };
  return (
    <div className="practice-band" role="note" aria-label="演练模式">
      <span>{PRACTICE_BAND_TEXT}</span>
      <button type="button" className="btn-practice-leave" onClick={leave}>
        退出演练
      </button>
    </div>
  );
}
