/** The orange network warning panel, with a page-specific paragraph. */
export function OnlineWarning({ text }: { text: string }) {
  return (
    <div className="online-warning" role="alert">
      <strong>⚠️ 网络连接警告</strong>
      <p>{text}</p>
    </div>
  );
}
