// What to do with a signed batch on the online machine, per chain family.
import type { ChainFamily } from '../native/types';

export interface NextStep {
  family: ChainFamily;
  title: string;
  /** The broadcast commands, one line each. */
  commands: string[];
  text: string;
}

const STEPS: NextStep[] = [
  {
    family: 'evm',
    title: 'EVM',
    commands: ['cast publish <已签名交易>', 'provider.broadcastTransaction(已签名交易)'],
    text: '用 Foundry 的 cast publish，或 ethers 的 broadcastTransaction 广播每一行的已签名交易。',
  },
  {
    family: 'bitcoin',
    title: 'Bitcoin',
    commands: ['bitcoin-cli sendrawtransaction <tx>', 'bitcoin-cli finalizepsbt <psbt>'],
    text: '有 tx 字段时用 sendrawtransaction 广播；有 psbt 字段时先用 finalizepsbt 完成，再广播其结果。',
  },
  {
    family: 'tron',
    title: 'Tron',
    commands: ['tronWeb.trx.sendRawTransaction(已签名交易)'],
    text: '用 TronWeb 的 trx.sendRawTransaction 广播每一行的已签名交易。',
  },
  {
    family: 'solana',
    title: 'Solana',
    commands: ['connection.sendRawTransaction(<transaction>)'],
    text: '用 sendRawTransaction 发送每一行 transaction 字段中的交易。',
  },
];

/** The next steps of the families in `families`, in a fixed order, each once. */
export function nextStepsFor(families: readonly string[]): NextStep[] {
  return STEPS.filter((step) => families.includes(step.family));
}
