// Step 4's two runs of the core, a recovery with its save and a verification, behind
// the page's overlay.
import { useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { OFFLINE_REQUIRED, WINDOW_MAX_WALLET_CHARS, WINDOW_WALLET_TOO_LARGE } from '../messages';
import { trimSpace } from '../mnemonic/validate';
import { usePracticeArgs, useRecovery } from '../state/RecoveryContext';
import { afterNextPaint } from './afterPaint';
import { passphraseProblem } from './passphrase';
import { runEncryptedRecovery, runRecovery, runVerification, stopRun } from './recoveryRun';

type RunEnd = { route: string; state: unknown } | { message: string };

/**
 * `finish` (recover and save) and `verify` (verification only) with the shared texts;
 * `running` while either runs (the overlay is shown), `verifying` while it is the
 * verification; `stop` ends either between chunks, with no message and no save. A run that must not start or that fails leaves its message through
 * `setMessage`.
 */
export function useRecoveryRun(online: boolean, setMessage: (text: string) => void) {
  const { shard1, shard2, shard3, keyFile, encrypt, passphrase, passphraseAgain, finishRun } =
    useRecovery();
  const dialog = usePracticeArgs();
  const navigate = useNavigate();
  const [running, setRunning] = useState(false);
  const [verifying, setVerifying] = useState(false);
  // Set by "取消" during a run; read when the run's answer comes.
  const stopped = useRef(false);

  /**
   * Starts either run: false (with its message shown) when it must not start, else
   * marks the page running.
   */
  const startRun = () => {
    if (online) {
      setMessage(OFFLINE_REQUIRED);
      return false;
    }
    if (trimSpace(keyFile) === '') {
      setMessage('请先选择私钥文件');
      return false;
    }
    // Not sent at all: the shell would refuse it, after copies the window cannot afford.
    if (keyFile.length > WINDOW_MAX_WALLET_CHARS) {
      setMessage(WINDOW_WALLET_TOO_LARGE);
      return false;
    }
    setRunning(true);
    setMessage('');
    return true;
  };

  /**
   * Runs the core once (a recovery or a verification) behind the overlay: on success the
   * steps no longer hold the mnemonics and the wallet data file (only the page that ends the
   * run does, for its exports) and the page moves on; otherwise the run's message stays on
   * this step.
   */
  const run = async (work: () => Promise<RunEnd>, verification: boolean) => {
    if (!startRun()) return;
    stopped.current = false;
    setVerifying(verification);
    try {
      // The overlay reaches the screen before the run starts, even a short one.
      await afterNextPaint();
      // "取消" may come before the run reaches the shell.
      const outcome = stopped.current ? { message: '' } : await work();
      if ('route' in outcome) {
        finishRun(inputs);
        navigate(outcome.route, { state: outcome.state });
      } else setMessage(outcome.message);
    } finally {
      setRunning(false);
      setVerifying(false);
    }
  };

  const inputs = { shard1, shard2, shard3, keyFile };
  // A failed run's outcome carries the message for the error line.
  const finish = () => {
    // Checked with the box only: without it the run is as it always was.
    const problem = encrypt ? passphraseProblem(passphrase, passphraseAgain) : '';
    if (problem !== '') {
      setMessage(problem);
      return Promise.resolve();
    }
    return run(async () => {
      const save = encrypt
        ? await runEncryptedRecovery(inputs, passphrase, dialog)
        : await runRecovery(inputs, () => stopped.current, dialog);
      return save.saved
        ? { route: '/success', state: { file: save.file, encrypted: encrypt } }
        : save;
    }, false);
  };
  const verify = () =>
    run(async () => {
      const check = await runVerification(inputs);
      if (stopped.current) return { message: '' };
      return check.verified ? { route: '/verified', state: { summary: check.summary } } : check;
    }, true);
  // Stops the run between chunks: the page stays on this step, with no message.
  const stop = () => {
    stopped.current = true;
    void stopRun();
  };

  return { running, verifying, finish, verify, stop };
}
