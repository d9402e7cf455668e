// The body of /api/export/reviewed-rows: every reviewed row as the grid shows it, with whether it
// goes out.
import type { RequestBodies } from "../api/types";
import type { GridRow } from "./rowModel";

export function reviewedRowsBody(rows: readonly GridRow[], company: string, bankLedger: string): RequestBodies["POST /api/export/reviewed-rows"] {
  return {
    company,
    bankLedger,
    rows: rows.map((r) => ({
      srNo: r.srNo,
      tallyDate: r.tallyDate,
      date: r.date,
      narration: r.narration,
      amount: r.amount,
      direction: r.direction,
      ledger: r.ledger,
      voucherType: r.voucherType,
      status: r.tickable && !r.include ? `${r.status}, not ticked` : r.status,
    })),
  };
}
