/** The page's one error line (an alert); renders nothing for an empty message. */
export function ErrorMessage({ message }: { message: string }) {
  if (message === '') return null;
  return (
    <div className="error-message" role="alert">
      {message}
    </div>
  );
}
