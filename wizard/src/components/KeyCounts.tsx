import type { KeyFileSummary } from '../native/types';

const ROWS: Array<[label: string, key: keyof KeyFileSummary]> = [
  ['记录数', 'records'],
  ['钱包数', 'wallets'],
  ['EVM', 'evm'],
  ['Tron', 'tron'],
  ['Bitcoin', 'bitcoin'],
  ['Bitcoin 测试网', 'bitcoinTestnet'],
  ['Solana', 'solana'],
];

/** The counts of a recovered-key file, as the shell made them, one labelled row each. */
export function KeyCounts({ summary }: { summary: KeyFileSummary }) {
  return (
    <dl className="key-counts">
      {ROWS.map(([label, key]) => (
        <div className="key-count" key={key}>
          <dt>{label}</dt>
          <dd>{summary[key]}</dd>
        </div>
      ))}
    </dl>
  );
}
