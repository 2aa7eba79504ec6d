// Texts shown by more than one page.

/** Shown when an action is attempted while the machine reports a network connection. */
export const OFFLINE_REQUIRED = '此工具必须在离线环境下使用，请断开网络连接';

/** The online warning paragraph of the step pages. */
export const STEP_ONLINE_WARNING =
  '检测到网络连接，此工具必须在离线环境下使用。请断开网络连接后再继续操作。';

export const TOTAL_STEPS = 4;

/**
 * The largest wallet data file the window runs, in characters (each at least one byte):
 * the shell's own limit, 64 MiB. A larger file is refused before it is sent.
 */
export const WINDOW_MAX_WALLET_CHARS = 64 * 1024 * 1024;

/** The refusal of a larger file, as the shell words it, naming the terminal tool. */
export const WINDOW_WALLET_TOO_LARGE =
  '钱包数据文件超过窗口的上限 64 MiB（约 250,000 条记录），请改用终端工具 kestrune-recovery-cli（上限 1.5 GiB，约 5,000,000 条记录）';
