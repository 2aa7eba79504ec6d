// Texts shown by more than one page.

/** Shown when an action is attempted while the machine reports a network connection. */
export const OFFLINE_REQUIRED = '此工具必须在离线环境下使用，请断开网络连接';

/** The online warning paragraph of the step pages. */
export const STEP_ONLINE_WARNING =
  '检测到网络连接，此工具必须在离线环境下使用。请断开网络连接后再继续操作。';

export const TOTAL_STEPS = 4;
