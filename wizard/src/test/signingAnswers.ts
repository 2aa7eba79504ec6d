// The fake bridge's answers for the signing, drill and watch-only commands, shaped as the
// shell's, and the arguments each of those commands takes.
import type {
  BatchReview,
  PracticeKit,
  RecoveredKeyFileChoice,
  SignBatchFile,
  SignedBatch,
  WatchOnlyFile,
} from '../native/types';
import { installBridge, type Handler } from './fakeBridge';
import { sampleWords } from './renderWizard';

export const KIT: PracticeKit = {
  mnemonics: [sampleWords(30).join(' '), sampleWords(31).join(' '), sampleWords(32).join(' ')],
  folder: '/usr/share/kestrune-recovery/practice',
  walletFile: '/usr/share/kestrune-recovery/practice/practice-wallet.csv',
  batchFile: '/usr/share/kestrune-recovery/practice/practice-unsigned.jsonl',
  expectedKeyFile: '/usr/share/kestrune-recovery/practice/practice-expected-keys.csv',
};

const EVM_LINE = '{"chain":"BSC","to":"0x2222222222222222222222222222222222222222","value":"1.5"}';
const BTC_LINE = '{"chain":"BTC","to":"bc1qrecipient","amount":"0.001"}';

export const BATCH: SignBatchFile = {
  path: '/media/usb/unsigned.jsonl',
  fileName: 'unsigned.jsonl',
  content: `${EVM_LINE}\n${BTC_LINE}\n`,
  lines: 2,
};

export const OTHER_BATCH: SignBatchFile = {
  path: '/media/usb/unsigned-2.jsonl',
  fileName: 'unsigned-2.jsonl',
  content: `${EVM_LINE}\n`,
  lines: 1,
};

export const PLAIN_KEYS: RecoveredKeyFileChoice = {
  path: '/media/usb/recovered_data.csv',
  fileName: 'recovered_data.csv',
  encrypted: false,
};

export const ENCRYPTED_KEYS: RecoveredKeyFileChoice = {
  path: '/media/usb/recovered_data.csv.age',
  fileName: 'recovered_data.csv.age',
  encrypted: true,
};

export const REVIEW: BatchReview = {
  lines: [
    {
      line: 1,
      chain: 'BSC',
      family: 'evm',
      network: 'BNB Smart Chain（chain id 56）',
      sender: '0x1111111111111111111111111111111111111111',
      recipients: [
        {
          address: '0x2222222222222222222222222222222222222222',
          amount: '1.5',
          raw: '1500000000000000000',
          asset: 'BNB',
          change: false,
        },
      ],
      fee: '手续费上限: 0.000105 BNB',
      detail: ['nonce: 7'],
      warnings: ['调用合约: 0x2222222222222222222222222222222222222222'],
    },
    {
      line: 2,
      chain: 'BTC',
      family: 'bitcoin',
      network: '比特币主网',
      sender: 'bc1qinputone, bc1qinputtwo',
      recipients: [
        {
          address: 'bc1qrecipient',
          amount: '0.001',
          raw: '100000',
          asset: 'BTC',
          change: false,
        },
        {
          address: 'bc1qchange',
          amount: '0.0042',
          raw: '420000',
          asset: 'BTC',
          change: true,
        },
      ],
      fee: '手续费: 0.00000282 BTC',
      detail: [],
      warnings: [],
    },
  ],
  totals: [
    { asset: 'BNB', recipient: '0x2222222222222222222222222222222222222222', amount: '1.5' },
    { asset: 'BTC', recipient: 'bc1qrecipient', amount: '0.001' },
  ],
  warnings: ['批次中有 1 笔合约调用，请逐行核对'],
};

export const SIGNED: SignedBatch = {
  path: '/media/usb/signed_transactions.jsonl',
  fileName: 'signed_transactions.jsonl',
  lines: 2,
  families: ['evm', 'bitcoin'],
};

export const WATCH_ONLY: WatchOnlyFile = {
  path: '/media/usb/watch_only.json',
  fileName: 'watch_only.json',
  addresses: 12,
};

/** The arguments each command may be sent; anything else sent is a fault. */
export const ALLOWED_ARGS: Record<string, readonly string[]> = {
  version: [],
  session_info: ['path'],
  practice_kit: [],
  select_key_file: ['practice'],
  select_sign_batch: ['practice'],
  select_recovered_key_file: ['practice'],
  recover_private_key: ['shard1', 'shard2', 'shard3', 'keyFile'],
  verify_backup: ['shard1', 'shard2', 'shard3', 'keyFile'],
  recovery_progress: [],
  cancel_recovery: [],
  export_private_key: ['content', 'summary', 'practice'],
  save_encrypted_private_key: ['shard1', 'shard2', 'shard3', 'keyFile', 'passphrase', 'practice'],
  review_sign_batch: [
    'batch',
    'to',
    'shard1',
    'shard2',
    'shard3',
    'keyFile',
    'keysPath',
    'passphrase',
  ],
  sign_and_save_batch: [
    'batch',
    'to',
    'shard1',
    'shard2',
    'shard3',
    'keyFile',
    'keysPath',
    'passphrase',
    'practice',
  ],
  export_watch_only: ['shard1', 'shard2', 'shard3', 'keyFile', 'practice'],
};

/** The arguments sent that the command does not take, as "command.argument". */
export function unexpectedArgs(calls: Array<{ name: string; args: Record<string, unknown> }>) {
  return calls.flatMap(({ name, args }) =>
    Object.keys(args)
      .filter((arg) => !(ALLOWED_ARGS[name] ?? []).includes(arg))
      .map((arg) => `${name}.${arg}`),
  );
}

/**
 * Installs the bridge answering every signing, drill and export command with the
 * answers above, `handlers` replacing or adding any of them.
 */
export function installSigningBridge(handlers: Partial<Record<string, Handler>> = {}) {
  return installBridge({
    version: () => 'v0.1.3.1',
    session_info: () => ({ liveImage: false }),
    practice_kit: () => KIT,
    select_sign_batch: () => BATCH,
    select_recovered_key_file: () => PLAIN_KEYS,
    review_sign_batch: () => REVIEW,
    sign_and_save_batch: () => SIGNED,
    export_watch_only: () => WATCH_ONLY,
    ...handlers,
  });
}
