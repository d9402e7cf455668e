// "Export the rows to Excel" for the review: the rows as the user left them, written by the bridge into
// the Downloads folder.
import { useState } from "react";
import { api, okOrThrow } from "../api/api";
import { Failure } from "../widgets/Failure";
import { reviewedRowsBody } from "./exportReviewed";
import type { GridRow } from "./rowModel";

export function ExportReviewed({ rows, company, bankLedger }: { rows: readonly GridRow[]; company: string; bankLedger: string }) {
  const [busy, setBusy] = useState(false);
  const [saved, setSaved] = useState("");
  const [error, setError] = useState<unknown>(null);
  const save = async () => {
    setBusy(true);
    setError(null);
    setSaved("");
    try {
      setSaved(okOrThrow(await api.exportReviewedRows(reviewedRowsBody(rows, company, bankLedger))).message);
    } catch (e) {
      setError(e);
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="export-reviewed">
      <button type="button" className="small" disabled={busy || !rows.length} onClick={() => void save()}>
        {busy ? "Exporting…" : "Export the rows to Excel"}
      </button>
      {saved && (
        <span className="muted" role="status">
          {saved}
        </span>
      )}
      <Failure error={error} />
    </div>
  );
}
