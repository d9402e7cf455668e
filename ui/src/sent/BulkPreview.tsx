// The bulk edit's preview: each ticked voucher before and after, and those that stay as they
// are with the reason. Nothing changes in TallyPrime until the user confirms.
import { count, counted } from "../format/format";
import type { PreviewLine, VoucherFields } from "./sentModel";

const FIELDS: [keyof VoucherFields, string][] = [
  ["dateDisplay", "Date"],
  ["narration", "Particulars"],
  ["ledger", "Ledger"],
  ["voucherType", "Voucher type"],
];

function Change({ line }: { line: PreviewLine }) {
  const changed = FIELDS.filter(([f]) => line.before[f] !== line.after[f]);
  return (
    <tr>
      <td>{line.before.dateDisplay}</td>
      <td className="preview-narration">{line.before.narration}</td>
      <td>
        {changed.map(([f, label]) => (
          <div key={f}>
            <span className="muted">{label}:</span> <del>{line.before[f]}</del> → <ins>{line.after[f]}</ins>
          </div>
        ))}
      </td>
    </tr>
  );
}

export function BulkPreview({
  lines,
  busy,
  onConfirm,
  onCancel,
}: {
  lines: readonly PreviewLine[];
  busy: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  const changing = lines.filter((l) => l.changes);
  const staying = lines.filter((l) => !l.changes);
  return (
    <div className="card preview" role="dialog" aria-label="Preview of the changes">
      <p>
        <strong>
          {count(changing.length)} of {counted(lines.length, "voucher")} would change in Tally.
        </strong>{" "}
        Nothing is changed until you confirm.
      </p>
      {changing.length > 0 && (
        <div className="preview-scroll">
          <table className="preview-table">
            <thead>
              <tr>
                <th scope="col">Date</th>
                <th scope="col">Particulars</th>
                <th scope="col">Before → after</th>
              </tr>
            </thead>
            <tbody>
              {changing.map((l) => (
                <Change key={l.remoteId} line={l} />
              ))}
            </tbody>
          </table>
        </div>
      )}
      {staying.length > 0 && (
        <>
          <p className="warn-text">Left as they are: {counted(staying.length, "voucher")}</p>
          <ul className="undo-list" aria-label="Vouchers that stay as they are">
            {staying.map((l) => (
              <li key={l.remoteId}>
                {l.before.dateDisplay} · {l.before.narration} — {l.reason}
              </li>
            ))}
          </ul>
        </>
      )}
      <div className="row-buttons">
        <button type="button" className="primary" disabled={busy || !changing.length} onClick={onConfirm}>
          Change {counted(changing.length, "voucher")} in Tally
        </button>
        <button type="button" onClick={onCancel}>
          Keep them as they are
        </button>
      </div>
    </div>
  );
}
