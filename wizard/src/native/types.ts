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
