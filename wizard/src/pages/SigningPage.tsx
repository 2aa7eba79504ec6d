import { useEffect, useId, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { ErrorMessage } from '../components/ErrorMessage';
import { OnlineWarning } from '../components/OnlineWarning';
import { useOnline } from '../guard/useOnline';
import { afterNextPaint } from '../keyfile/afterPaint';
import { OFFLINE_REQUIRED, STEP_ONLINE_WARNING } from '../messages';
import type { BatchReview, RecoveredKeyFileChoice } from '../native/types';
import { BatchReviewView } from '../signing/BatchReviewView';
import {
  chooseBatch,
  chooseKeyFile,
  reviewBatch,
  signAndSave,
  signArgs,
  type KeySource,
} from '../signing/signRun';
import { useMnemonicKeys, usePracticeArgs, useRecovery } from '../state/RecoveryContext';

type SourceKind = KeySource['kind'];
type Busy = 'review' | 'sign' | null;

/**
 * The signing page: the unsigned batch, the key source (the mnemonics held by the wizard,
 * entered through the mnemonic steps when there are none, or a saved recovered-key file
 * with its passphrase when it is encrypted), the pinned destinations, then "检查交易",
 * which shows the shell's review, and "签名并保存". Any change of the batch, the source
 * or the pins discards the review shown, so what is signed is what was reviewed. Once the
 * signed batch is saved, everything entered is forgotten.
 */
export function SigningPage() {
  const recovery = useRecovery();
  const { signBatch, signPins, setSignBatch, setSignPins, setSigning, resetAll } = recovery;
  const mnemonicKeys = useMnemonicKeys();
  const dialog = usePracticeArgs();
  const online = useOnline();
  const navigate = useNavigate();

  const [kind, setKind] = useState<SourceKind>('mnemonic');
  const [keyFile, setKeyFile] = useState<RecoveredKeyFileChoice | null>(null);
  const [passphrase, setPassphrase] = useState('');
  const [review, setReview] = useState<BatchReview | null>(null);
  const [message, setMessage] = useState('');
  const [busy, setBusy] = useState<Busy>(null);
  // Bumped by every change of what would be signed; an answer for an older state is dropped.
  const inputsVersion = useRef(0);
  // Set when "检查交易" ends: focus then goes to the review or to the error line.
  const focusAfterCheck = useRef(false);
  const reviewRef = useRef<HTMLElement>(null);
  const errorRef = useRef<HTMLDivElement>(null);
  const pinsId = useId();
  const pinsHint = useId();

  useEffect(() => {
    if (!focusAfterCheck.current || busy !== null) return;
    focusAfterCheck.current = false;
    (reviewRef.current ?? errorRef.current)?.focus();
  }, [busy, review, message]);

  const changed = () => {
    inputsVersion.current += 1;
    setReview(null);
  };

  const source: KeySource | null =
    kind === 'mnemonic'
      ? mnemonicKeys && { kind, keys: mnemonicKeys }
      : keyFile && (!keyFile.encrypted || passphrase !== '')
        ? { kind, keysPath: keyFile.path, passphrase: keyFile.encrypted ? passphrase : '' }
        : null;
  const ready = signBatch !== null && source !== null && busy === null && !online;

  const pickBatch = async () => {
    const chosen = await chooseBatch(dialog);
    if (chosen.ok) {
      changed();
      setSignBatch(chosen.value);
    }
    setMessage(chosen.ok ? '' : chosen.message);
  };
  const pickKeyFile = async () => {
    const chosen = await chooseKeyFile(dialog);
    if (chosen.ok) {
      changed();
      setKeyFile(chosen.value);
      setPassphrase('');
    }
    setMessage(chosen.ok ? '' : chosen.message);
  };
  const enterMnemonics = () => {
    setSigning(true);
    navigate('/shard1');
  };

  /** Runs one shell command behind the overlay; false when it must not start. */
  const start = (what: Exclude<Busy, null>) => {
    if (online) {
      setMessage(OFFLINE_REQUIRED);
      return false;
    }
    if (!ready) return false;
    setBusy(what);
    setMessage('');
    return true;
  };

  const check = async () => {
    if (!start('review') || signBatch === null || source === null) return;
    const version = inputsVersion.current;
    try {
      await afterNextPaint();
      const answer = await reviewBatch(signArgs(signBatch.content, signPins, source));
      if (version !== inputsVersion.current) return;
      focusAfterCheck.current = true;
      setReview(answer.ok ? answer.value : null);
      setMessage(answer.ok ? '' : answer.message);
    } finally {
      setBusy(null);
    }
  };

  const sign = async () => {
    if (review === null || !start('sign') || signBatch === null || source === null) return;
    let leaving = false;
    try {
      await afterNextPaint();
      const answer = await signAndSave(signArgs(signBatch.content, signPins, source), dialog);
      if (answer.ok) {
        leaving = true;
        // Signed and saved: nothing entered is needed any more.
        resetAll();
        navigate('/signed', { state: { signed: answer.value } });
      } else setMessage(answer.message);
    } finally {
      if (!leaving) setBusy(null);
    }
  };

  const goHome = () => {
    resetAll();
    navigate('/');
  };

  const disabled = busy !== null || online;
  return (
    <div className="container">
      <div className="card step-card sign-card">
        <h2>✍️ 签名交易</h2>
        {online && <OnlineWarning text={STEP_ONLINE_WARNING} />}

        <div className="input-section">
          <p className="instruction-text">待签名文件</p>
          {signBatch !== null && (
            <div className="file-selected">
              <div className="file-icon">✓</div>
              <div className="file-info">
                <div className="file-name" title={signBatch.fileName}>
                  {signBatch.fileName}
                </div>
                <div className="file-path-small" title={signBatch.path}>
                  {signBatch.path}
                </div>
                <div className="file-lines">{`共 ${signBatch.lines} 行`}</div>
              </div>
            </div>
          )}
          <button
            type="button"
            className="btn-change"
            disabled={disabled}
            onClick={() => void pickBatch()}
          >
            选择待签名文件
          </button>
        </div>

        <fieldset className="input-section key-source" disabled={disabled}>
          <legend>私钥来源</legend>
          <label className="source-option">
            <input
              type="radio"
              name="key-source"
              checked={kind === 'mnemonic'}
              onChange={() => {
                changed();
                setKind('mnemonic');
              }}
            />
            使用助记词
          </label>
          <label className="source-option">
            <input
              type="radio"
              name="key-source"
              checked={kind === 'file'}
              onChange={() => {
                changed();
                setKind('file');
              }}
            />
            使用已保存的私钥文件
          </label>
          {kind === 'mnemonic' &&
            (mnemonicKeys !== null ? (
              <p className="source-ready">已输入 3 份助记词和钱包数据文件</p>
            ) : (
              <button type="button" className="btn-change" onClick={enterMnemonics}>
                输入助记词
              </button>
            ))}
          {kind === 'file' && (
            <div className="source-file">
              {keyFile !== null && (
                <div className="file-info">
                  <div className="file-name" title={keyFile.fileName}>
                    {keyFile.fileName}
                  </div>
                  <div className="file-path-small" title={keyFile.path}>
                    {keyFile.path}
                  </div>
                </div>
              )}
              <button type="button" className="btn-change" onClick={() => void pickKeyFile()}>
                选择私钥文件
              </button>
              {keyFile?.encrypted && (
                <input
                  type="password"
                  className="passphrase-input"
                  aria-label="私钥文件口令"
                  placeholder="输入私钥文件的加密口令"
                  autoComplete="off"
                  value={passphrase}
                  onChange={(event) => {
                    changed();
                    setPassphrase(event.target.value);
                  }}
                />
              )}
            </div>
          )}
        </fieldset>

        <div className="input-section">
          <label htmlFor={pinsId}>允许的收款地址（可选）</label>
          <textarea
            id={pinsId}
            className="pins-input"
            rows={3}
            value={signPins}
            disabled={disabled}
            aria-describedby={pinsHint}
            spellCheck={false}
            autoComplete="off"
            autoCapitalize="off"
            autoCorrect="off"
            onChange={(event) => {
              changed();
              setSignPins(event.target.value);
            }}
          />
          <p className="field-hint" id={pinsHint}>
            填写后，只有发往这些地址的交易才会签名；用空格、逗号或换行分隔
          </p>
        </div>

        <div className="error-focus" ref={errorRef} tabIndex={-1}>
          <ErrorMessage message={message} />
        </div>
        {review !== null && <BatchReviewView review={review} ref={reviewRef} />}

        {busy !== null && (
          <div className="loading-overlay">
            <div className="spinner" />
            <div className="loading-text">
              {busy === 'review' ? '正在检查交易...' : '正在签名并保存...'}
            </div>
            <div className="loading-hint">请稍候，这可能需要几秒钟</div>
          </div>
        )}

        <div className="button-group">
          <button type="button" className="btn-secondary" disabled={busy !== null} onClick={goHome}>
            返回首页
          </button>
          <button
            type="button"
            className="btn-outline"
            disabled={!ready}
            onClick={() => void check()}
          >
            检查交易
          </button>
          <button
            type="button"
            className="btn-primary"
            disabled={!ready || review === null}
            onClick={() => void sign()}
          >
            签名并保存
          </button>
        </div>
      </div>
    </div>
  );
}
