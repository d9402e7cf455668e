// A row of the bridge's prepare reply for the unit tests: valid, included, a payment on
// 01-07-2024 to a default ledger; a test sets only what it is about.
import type { PreparedRow } from "../api/types";

export function preparedRow(over: Partial<PreparedRow> & { index: number }): PreparedRow {
  return {
    srNo: over.index + 1,
    date: "01-07-2024",
    tallyDate: "20240701",
    narration: "UPI/ACME",
    amount: 100,
    direction: "debit",
    voucherType: "Payment",
    ledger: "Suspense",
    category: "",
    duplicate: false,
    dupSource: "",
    dupWhen: "",
    valid: true,
    derived: false,
    reason: "",
    include: true,
    source: "default",
    sourceText: "default",
    lesson: null,
    rules: null,
    ...over,
  };
}
