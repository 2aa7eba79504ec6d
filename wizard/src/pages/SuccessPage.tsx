import { useLocation, useNavigate } from 'react-router-dom';
import { DoneCard } from '../components/DoneCard';
import { KeyCounts } from '../components/KeyCounts';
import type { SavedFile } from '../native/types';
import { useSessionInfo } from '../session/useSessionInfo';
import { WatchOnlyExport } from '../watchonly/WatchOnlyExport';

/** What step 4 hands over when it opens this page. */
export interface SuccessState {
  file: SavedFile | null;
  /** The file was saved encrypted (age, with a passphrase). */
  encrypted?: boolean;
}

const TIPS = [
  '请立即将导出的文件转移到安全的存储位置',
  '建议删除本应用中的所有临时数据',
  '切勿将私钥文件分享给任何人',
  '定期备份私钥文件到多个安全位置',
];

/** Shown in the live image once the file is saved on a stick, the user's last step there. */
const SAFE_TO_REMOVE = '文件已写入并同步到U盘，现在可以安全拔出U盘。';
/** Shown in the live image when the file was saved in its memory, which power-off erases. */
const LOST_AT_POWER_OFF = '此文件只保存在内存中，关机后会丢失；请返回首页重新恢复，并保存到U盘。';
/**
 * How the save's warning opens (the shell's SaveWarnings) when the folder's entry list
 * could not be flushed: the file may not be on the medium yet, and that warning asks to
 * eject first.
 */
const NOT_FLUSHED_OPENING = '文件已保存，但未能确认其已写入存储介质';

/** `name` as one word for a POSIX shell: as is when plain, else in single quotes. */
function shellWord(name: string): string {
  return /^[\w.,+@%/-]+$/.test(name) ? name : `'${name.split("'").join(`'\\''`)}'`;
}

/**
 * Shown once the recovered-key file was saved, with the watch-only export and the way on
 * to signing from the same mnemonics; "返回首页" forgets everything entered.
 */
export function SuccessPage() {
  const navigate = useNavigate();
  const state = useLocation().state as SuccessState | null;
  const file = state?.file ?? null;
  const savedName = file?.fileName || 'recovered_data.csv.age';
  const plainName = savedName.endsWith('.age') ? savedName.slice(0, -4) : `${savedName}.csv`;
  // The stick line is true once the page is shown: both saves (the shell's WriteWholeFile)
  // fsync the file's data, then its folder, before they answer; a failed file flush fails
  // the save, and a failed folder flush comes back as the warning that rules the line out.
  // The shell tells a stick from the live system's own memory (its home folder and /tmp),
  // where the file is lost at power-off.
  const session = useSessionInfo(file?.path);
  const lostAtPowerOff = session.liveImage && session.inMemory === true;
  const safeToRemove =
    session.liveImage &&
    session.inMemory === false &&
    !(file?.warnings ?? []).some((warning) => warning.startsWith(NOT_FLUSHED_OPENING));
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
      {state?.encrypted && (
        <div className="encrypted-note">
          <p>文件已用 age 格式加密</p>
          <code>{`age -d -o ${shellWord(plainName)} ${shellWord(savedName)}`}</code>
        </div>
      )}
      {file?.warnings?.map((warning) => (
        <p key={warning} className="save-warning">
          ⚠️ {warning}
        </p>
      ))}
      {lostAtPowerOff && <p className="save-warning">⚠️ {LOST_AT_POWER_OFF}</p>}
      {safeToRemove && <p className="safe-to-remove">{SAFE_TO_REMOVE}</p>}
      <div className="done-actions">
        <WatchOnlyExport />
        <button type="button" className="btn-outline" onClick={() => navigate('/sign')}>
          签名交易
        </button>
      </div>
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
