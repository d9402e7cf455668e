// The review's search: what a typed text finds among the rows. Words are looked for in the
// narration (and the cheque or reference number) unless a column is chosen; a number is also an
// amount, written with or without the lakh commas ("79,180" and "79180" find ₹79,180.00).
import type { GridRow } from "./rowModel";

export type SearchColumn = "narration" | "ledger" | "voucherType" | "status" | "amount" | "all";

export const SEARCH_COLUMNS: { id: SearchColumn; label: string }[] = [
  { id: "narration", label: "in narration" },
  { id: "ledger", label: "in ledger" },
  { id: "voucherType", label: "in voucher type" },
  { id: "status", label: "in status" },
  { id: "amount", label: "in amount" },
  { id: "all", label: "in all columns" },
];

export interface Search {
  text: string;
  column: SearchColumn;
}

export const NO_SEARCH: Search = { text: "", column: "narration" };

const AMOUNT = /^₹?\s*(\d[\d,]*)(?:\.(\d{0,2}))?$/;

/** The amount a text names, as whole rupees and the paise typed ("" when none), or null. */
export function amountOf(text: string): { rupees: string; paise: string } | null {
  const m = AMOUNT.exec(text.trim());
  return m ? { rupees: m[1].replace(/,/g, "").replace(/^0+(?=\d)/, ""), paise: m[2] ?? "" } : null;
}

function amountMatches(row: GridRow, wanted: { rupees: string; paise: string }): boolean {
  if (!row.valid) return false;
  const [rupees, paise] = row.amount.toFixed(2).split(".");
  return rupees === wanted.rupees && paise.startsWith(wanted.paise);
}

const lower = (s: string) => s.toLowerCase();

/** A test for the rows `search` finds: every word typed is in the chosen column (all rows when nothing is typed). */
export function matcher(search: Search): (row: GridRow) => boolean {
  const text = search.text.trim();
  if (!text) return () => true;
  const amount = amountOf(text);
  const words = lower(text).split(/\s+/);
  const hasWords = (...fields: string[]) => {
    const haystack = lower(fields.join(" \u0000 "));
    return words.every((w) => haystack.includes(w));
  };
  switch (search.column) {
    case "amount":
      return (row) => amount !== null && amountMatches(row, amount);
    case "ledger":
      return (row) => hasWords(row.ledger);
    case "voucherType":
      return (row) => hasWords(row.voucherType);
    case "status":
      return (row) => hasWords(row.status);
    case "all":
      return (row) =>
        (amount !== null && amountMatches(row, amount)) ||
        hasWords(row.narration, row.reference, row.ledger, row.voucherType, row.status, row.date, row.sourceText);
    default:
      return (row) => (amount !== null && amountMatches(row, amount)) || hasWords(row.narration, row.reference);
  }
}
