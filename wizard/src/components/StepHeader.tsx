import { TOTAL_STEPS } from '../messages';

/** Step indicator, heading and "步骤 n / 4" caption at the top of a step page. */
export function StepHeader({ step, heading }: { step: number; heading: string }) {
  const markers = Array.from({ length: TOTAL_STEPS }, (_, i) => i + 1);
  return (
    <>
      <div className="progress-bar">
        {markers.map((n) => (
          <div key={n} className={n <= step ? 'progress-step active' : 'progress-step'}>
            {n}
          </div>
        ))}
      </div>
      <h2>{heading}</h2>
      <p className="step-info">{`步骤 ${step} / ${TOTAL_STEPS}`}</p>
    </>
  );
}
