import { useLocation } from 'react-router-dom';
import { DoneCard } from '../components/DoneCard';
import { KeyCounts } from '../components/KeyCounts';
import type { SavedFile } from '../native/types';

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
  const file = (useLocation().state as SuccessState | null)?.file ?? null;
  return (
    <DoneCard title="恢复成功" description="私钥已成功恢复并导出到文件">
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
      {file?.warnings?.map((warning) => (
        <p key={warning} className="save-warning">
          ⚠️ {warning}
        </p>
      ))}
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
    </DoneCard>
  );
}
