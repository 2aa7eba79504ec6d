import { useLocation } from 'react-router-dom';
import { DoneCard } from '../components/DoneCard';
import { KeyCounts } from '../components/KeyCounts';
import type { KeyFileSummary } from '../native/types';
import { WatchOnlyExport } from '../watchonly/WatchOnlyExport';

/** What step 4 hands over when it opens this page. */
export interface VerifiedState {
  summary: KeyFileSummary;
}

/**
 * Shown once every key was rebuilt and proven without saving any, with the watch-only
 * export; "返回首页" forgets everything.
 */
export function VerifiedPage() {
  const summary = (useLocation().state as VerifiedState | null)?.summary;
  return (
    <DoneCard title="备份验证通过" description="全部私钥均已重建，并通过地址校验">
      {summary && <KeyCounts summary={summary} />}
      <p className="no-key-saved">未保存任何私钥</p>
      <div className="done-actions">
        <WatchOnlyExport />
      </div>
    </DoneCard>
  );
}
