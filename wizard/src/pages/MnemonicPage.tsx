import { useState, type ChangeEvent } from 'react';
import { useNavigate } from 'react-router-dom';
import { ErrorMessage } from '../components/ErrorMessage';
import { OnlineWarning } from '../components/OnlineWarning';
import { StepHeader } from '../components/StepHeader';
import { useOnline } from '../guard/useOnline';
import { OFFLINE_REQUIRED, STEP_ONLINE_WARNING } from '../messages';
import { hintText, wordHints } from '../mnemonic/hints';
import {
  checkMnemonic,
  MNEMONIC_WORD_COUNT,
  splitWords,
  type MnemonicStep,
} from '../mnemonic/validate';
import { EXAMPLE_WORDS } from '../mnemonic/wordlist';
import { useRecovery } from '../state/RecoveryContext';

const HEADINGS: Record<MnemonicStep, string> = {
  1: '📝 输入第一个私钥分片',
  2: '📝 输入第二个私钥分片',
  3: '📝 输入第三个私钥分片',
};
const NEXT_ROUTES: Record<MnemonicStep, string> = { 1: '/shard2', 2: '/shard3', 3: '/shard4' };

/**
 * Mnemonic step `step` (1 to 3): checks the text while it is typed, points at
 * unknown words with the list words probably meant, offers to lower-case a text
 * written with capitals, and stores the text, exactly as it stands, when Next is
 * pressed. During a drill the kit's mnemonic for the step's party is shown above the
 * field, never filled in. Render with a per-step key so that each step starts from its own
 * stored value.
 */
export function MnemonicPage({ step }: { step: MnemonicStep }) {
  const recovery = useRecovery();
  const online = useOnline();
  const navigate = useNavigate();
  const stored = [recovery.shard1, recovery.shard2, recovery.shard3];
  const store = [recovery.setShard1, recovery.setShard2, recovery.setShard3][step - 1];
  const earlier = stored.slice(0, step - 1);
  // Shown for the operator to type: a drill practises the typing too.
  const kitWords = recovery.practice?.mnemonics[step - 1] ?? null;

  const [text, setText] = useState(stored[step - 1]);
  const [message, setMessage] = useState('');
  const check = checkMnemonic(text, step, earlier);
  const hints = wordHints(text);

  const edit = (next: string) => {
    setText(next);
    setMessage(checkMnemonic(next, step, earlier).message);
  };
  const onEdit = (event: ChangeEvent<HTMLTextAreaElement>) => edit(event.target.value);

  const onNext = () => {
    if (online) {
      setMessage(OFFLINE_REQUIRED);
      return;
    }
    if (!check.valid) {
      setMessage(check.message || '验证失败');
      return;
    }
    setMessage('');
    store(text);
    navigate(NEXT_ROUTES[step]);
  };

  return (
    <div className="container">
      <div className="card step-card">
        <StepHeader step={step} heading={HEADINGS[step]} />
        {online && <OnlineWarning text={STEP_ONLINE_WARNING} />}

        <div className="input-section">
          {kitWords !== null && (
            <div className="practice-words">
              <p>{`演练助记词（第 ${step} 方），请照此输入：`}</p>
              <code>{kitWords}</code>
            </div>
          )}
          <label htmlFor="mnemonic">请输入助记词（24 个单词，用空格分隔）</label>
          <textarea
            id="mnemonic"
            className="mnemonic-input"
            rows={4}
            value={text}
            onChange={onEdit}
            disabled={online}
            placeholder={`例如: ${EXAMPLE_WORDS}`}
            spellCheck={false}
            autoComplete="off"
            autoCapitalize="off"
            autoCorrect="off"
          />
          <ErrorMessage message={message} />
          {check.lowerCaseFixes && (
            <button
              type="button"
              className="btn-change btn-lower-case"
              disabled={online}
              onClick={() => edit(text.toLowerCase())}
            >
              全部转为小写
            </button>
          )}
          {hints.length > 0 && (
            <ul className="word-hints">
              {hints.map((hint) => (
                <li key={hint.position}>{hintText(hint)}</li>
              ))}
            </ul>
          )}
          <div className="word-count">{`${splitWords(text).length} / ${MNEMONIC_WORD_COUNT} 个单词`}</div>
        </div>

        <button
          type="button"
          className="btn-primary btn-block"
          disabled={!check.valid || online}
          onClick={onNext}
        >
          下一步
        </button>
      </div>
    </div>
  );
}
