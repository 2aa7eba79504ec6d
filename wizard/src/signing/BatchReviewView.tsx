import { forwardRef, useId } from 'react';
import type { BatchReview, LineReview } from '../native/types';

/** A warning line in the wizard's warning style. */
function Warning({ text }: { text: string }) {
  return <p className="save-warning">⚠️ {text}</p>;
}

function Recipients({ line }: { line: LineReview }) {
  return (
    <ul className="review-recipients" aria-label="收款方">
      {line.recipients.map((to, i) => (
        <li key={i} className={to.change ? 'change' : undefined}>
          <span className="review-address">{to.address}</span>{' '}
          <span className="review-amount">{`${to.amount} ${to.asset}`}</span>{' '}
          <span className="review-raw">{`（原始值 ${to.raw}）`}</span>
          {to.change && <span className="change-mark">找零</span>}
        </li>
      ))}
    </ul>
  );
}

/**
 * What signing the batch would do, as the shell reviewed it: the batch's warnings and
 * totals first, then one table row per line: chain and network, sender and recipients
 * (each with the amount and its raw integer, change marked), fee, details and the line's
 * warnings.
 * The section takes focus (tabIndex -1) so the page can move there once it is shown.
 */
export const BatchReviewView = forwardRef<HTMLElement, { review: BatchReview }>(
  function BatchReviewView({ review }, ref) {
    const heading = useId();
    return (
      <section className="batch-review" aria-labelledby={heading} tabIndex={-1} ref={ref}>
        <h3 id={heading}>交易审核</h3>
        {review.warnings.map((text) => (
          <Warning key={text} text={text} />
        ))}
        <div className="review-scroll">
          <table className="review-totals">
            <caption>合计</caption>
            <thead>
              <tr>
                <th scope="col">资产</th>
                <th scope="col">收款地址</th>
                <th scope="col">金额</th>
              </tr>
            </thead>
            <tbody>
              {review.totals.map((total, i) => (
                <tr key={i}>
                  <td>{total.asset}</td>
                  <td className="review-address">{total.recipient}</td>
                  <td className="review-amount">{total.amount}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        <div className="review-scroll">
          <table className="review-lines">
            <caption>逐行明细</caption>
            <thead>
              <tr>
                <th scope="col">行</th>
                <th scope="col">链与网络</th>
                <th scope="col">发送方与收款方</th>
                <th scope="col">手续费与详情</th>
              </tr>
            </thead>
            <tbody>
              {review.lines.map((line) => (
                <tr key={line.line}>
                  <td>{line.line}</td>
                  <td>
                    <div className="review-chain">{line.chain}</div>
                    <div className="review-network">{line.network}</div>
                  </td>
                  <td>
                    <div className="review-sender">
                      <span className="review-label">发送方</span>{' '}
                      <span className="review-address">{line.sender}</span>
                    </div>
                    <Recipients line={line} />
                  </td>
                  <td>
                    <div className="review-fee">{line.fee}</div>
                    {line.detail.map((text) => (
                      <div key={text} className="review-detail">
                        {text}
                      </div>
                    ))}
                    {line.warnings.map((text) => (
                      <Warning key={text} text={text} />
                    ))}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </section>
    );
  },
);
