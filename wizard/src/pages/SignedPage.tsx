import { useLocation } from 'react-router-dom';
import { DoneCard } from '../components/DoneCard';
import type { SignedBatch } from '../native/types';
import { nextStepsFor } from '../signing/nextSteps';

/** What the signing page hands over when it opens this page. */
export interface SignedState {
  signed: SignedBatch;
}

/**
 * Shown once the signed batch was saved: its name and path, that it holds no private key,
 * the save's warnings, and per family in the batch how to broadcast it on the online
 * machine. "返回首页" forgets everything entered.
 */
export function SignedPage() {
  const signed = (useLocation().state as SignedState | null)?.signed ?? null;
  const steps = nextStepsFor(signed?.families ?? []);
  return (
    <DoneCard title="签名完成" description="已签名的交易已保存到文件">
      {signed && (
        <div className="saved-file">
          <div className="file-name" title={signed.fileName}>
            {signed.fileName}
          </div>
          <div className="file-path-small" title={signed.path}>
            {signed.path}
          </div>
          {signed.lines > 0 && <div className="file-lines">{`共 ${signed.lines} 笔交易`}</div>}
        </div>
      )}
      <p className="no-key-saved">文件中不含任何私钥</p>
      {signed?.warnings?.map((warning) => (
        <p key={warning} className="save-warning">
          ⚠️ {warning}
        </p>
      ))}
      {steps.length > 0 && (
        <div className="next-steps">
          <h3>在联网电脑上广播</h3>
          <ul>
            {steps.map((step) => (
              <li key={step.family}>
                <strong>{step.title}</strong>
                <p>{step.text}</p>
                {step.commands.map((command) => (
                  <code key={command}>{command}</code>
                ))}
              </li>
            ))}
          </ul>
        </div>
      )}
    </DoneCard>
  );
}
