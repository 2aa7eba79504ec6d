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
