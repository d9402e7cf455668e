// The "Sent by the connector" screen's logic: the vouchers the connector created, grouped by
// the import they came in, and the bodies of the bulk edit and the undo of an import.

export interface SentVoucher {
  remoteId: string;
  date: string;
  dateDisplay: string;
  narration: string;
  amount: number;
  isDebit: boolean;
  ledger: string;
  voucherType: string;
  bankLedger: string;
}

export interface ImportGroup {
  stamp: string;
  importedAt: string;
  count: number;
  bankLedger: string;
  fromDisplay: string;
  toDisplay: string;
}

export interface MyVouchersReply {
  ok: true;
  company: string;
  vouchers: SentVoucher[];
  imports: ImportGroup[];
}

export interface VoucherResult {
  remoteId: string;
  ok: boolean;
  error?: string;
}

export interface UndoReply {
  ok: boolean;
  dryRun: boolean;
  stamp: string;
  wouldDelete?: SentVoucher[];
  deleted?: SentVoucher[];
  left: (SentVoucher & { error: string })[];
  message?: string;
  error?: string;
}

/** The import a voucher came in: its remote id up to the stamp, "" for another shape. */
export function importOf(remoteId: string): string {
  const m = /^(OVC-\d{14})-/.exec(remoteId);
  return m ? m[1] : "";
}

/** How an import is named to the user. */
export function importLabel(g: ImportGroup): string {
  const span = g.fromDisplay === g.toDisplay ? g.fromDisplay : `${g.fromDisplay} to ${g.toDisplay}`;
  return `${g.importedAt || g.stamp} · ${g.count} voucher${g.count === 1 ? "" : "s"} · ${g.bankLedger} · ${span}`;
}

export interface BulkForm {
  findText: string;
  replaceText: string;
  ledger: string;
  voucherType: string;
  date: string;
}

export const EMPTY_FORM: BulkForm = { findText: "", replaceText: "", ledger: "", voucherType: "", date: "" };

/** The bulk-edit body: blank fields are left out (null), so they stay as TallyPrime holds them. */
export function bulkBody(remoteIds: readonly string[], form: BulkForm) {
  const given = (s: string) => (s.trim() ? s.trim() : null);
  return {
    remoteIds: [...new Set(remoteIds)],
    findText: form.findText ? form.findText : null,
    replaceText: form.findText ? form.replaceText : null,
    ledger: given(form.ledger),
    voucherType: given(form.voucherType),
    date: given(form.date),
  };
}

/** True when the form changes anything at all. */
export function formChangesSomething(form: BulkForm): boolean {
  return Boolean(form.findText || form.ledger.trim() || form.voucherType.trim() || form.date.trim());
}

export function resultsById(results: readonly VoucherResult[]): Map<string, string> {
  return new Map(results.map((r) => [r.remoteId, r.ok ? "Updated" : r.error || "Not updated"]));
}
