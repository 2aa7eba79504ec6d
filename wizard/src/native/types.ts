// Values the shell's native commands answer with.

/** Answer of `select_key_file`: the chosen file's path and its whole text. */
export interface SelectedFile {
  path: string;
  content: string;
}

/** Answer of `recover_private_key`; `ok` false is a failed recovery, not a failed call. */
export interface RecoverResult {
  ok: boolean;
  data: string;
  msg: string;
  log_msg: string;
}

/** Counts of a recovered-key file, made by the shell from the file's text. */
export interface KeyFileSummary {
  records: number;
  wallets: number;
  evm: number;
  tron: number;
  bitcoin: number;
  bitcoinTestnet: number;
  solana: number;
}

/** Answer of `verify_backup`: the counts instead of the keys; `summary` is null when `ok` is false. */
export interface VerifyResult {
  ok: boolean;
  msg: string;
  log_msg: string;
  summary: KeyFileSummary | null;
}

/**
 * Answer of `export_private_key` called with `summary: true`, and of
 * `save_encrypted_private_key` (which never hands the keys to the page).
 */
export interface SavedFile {
  path: string;
  fileName: string;
  summary: KeyFileSummary | null;
  /** Lines to show with the saved file: the medium cannot keep it private, or the save may not be on disk yet. Absent when there are none. */
  warnings?: string[];
}

/** Answer of `recovery_progress`: records done of the file's records (both 0 before the first chunk and for a small file run at once). */
export interface RunProgress {
  running: boolean;
  done: number;
  total: number;
}

/**
 * Answer of `session_info`: whether the window runs in the live USB image's kiosk session,
 * and, when asked about a saved file's path, whether that file lives only in memory (lost at
 * power-off); left out when the shell could not tell.
 */
export interface SessionInfo {
  liveImage: boolean;
  inMemory?: boolean;
}

/**
 * Answer of `practice_kit`: the drill's public mnemonics in party order 1, 2, 3, the kit
 * folder and its files' absolute paths.
 */
export interface PracticeKit {
  mnemonics: [string, string, string];
  folder: string;
  walletFile: string;
  batchFile: string;
  expectedKeyFile: string;
}

/** Answer of `select_sign_batch`: the chosen unsigned batch (JSON Lines, not secret) and its non-blank line count. */
export interface SignBatchFile {
  path: string;
  fileName: string;
  content: string;
  lines: number;
}

/** Answer of `select_recovered_key_file`: a saved recovered-key file, never its content. */
export interface RecoveredKeyFileChoice {
  path: string;
  fileName: string;
  /** The file is age-encrypted: a passphrase is needed to read it. */
  encrypted: boolean;
}

/** The chain families a batch line belongs to. */
export type ChainFamily = 'evm' | 'bitcoin' | 'tron' | 'solana';

/** One output of a batch line; `change` marks the wallet's own change output. */
export interface ReviewRecipient {
  address: string;
  /** The amount in the asset's units, as the terminal review prints it. */
  amount: string;
  /** The same amount as the raw integer the transaction carries. */
  raw: string;
  asset: string;
  change: boolean;
}

/** The review of one batch line, with the terminal review's texts. */
export interface LineReview {
  line: number;
  chain: string;
  family: ChainFamily;
  network: string;
  /** EVM/Tron sender; Bitcoin: the wallet's input addresses joined by ", "; Solana: fee payer. */
  sender: string;
  recipients: ReviewRecipient[];
  fee: string;
  /** Nonce, blockhash, durable nonce or expiry lines. */
  detail: string[];
  warnings: string[];
}

/** What the batch sends in all, per asset and recipient. */
export interface ReviewTotal {
  asset: string;
  recipient: string;
  amount: string;
}

/** Answer of `review_sign_batch`: no key, only what signing the batch would do. */
export interface BatchReview {
  lines: LineReview[];
  totals: ReviewTotal[];
  warnings: string[];
}

/** Answer of `sign_and_save_batch`: the saved signed batch and the families it holds. */
export interface SignedBatch {
  path: string;
  fileName: string;
  lines: number;
  families: ChainFamily[];
  /** As a saved key file's: the medium cannot keep it private, or the save may not be on disk yet. */
  warnings?: string[];
}

/** Answer of `export_watch_only`: the saved watch-only file (addresses and public keys only). */
export interface WatchOnlyFile {
  path: string;
  fileName: string;
  addresses: number;
}
