// The body of /api/export/reviewed-rows: every reviewed row as the grid shows it, with whether it
// goes out.
import type { PreparedRow } from "../api/types";
import { statusText } from "./rowModel";

export function reviewedRowsBody(rows: readonly PreparedRow[], company: string, bankLedger: string) {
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
      status: r.valid && !r.duplicate && !r.include ? `${statusText(r)}, not ticked` : statusText(r),
    })),
  };
}
