// The "Sent by the connector" screen's logic: the vouchers the connector created, grouped by
// the import they came in, and the bodies of the bulk edit and the undo of an import.
import type { BulkEditBody, UndoLedger } from "../api/types";
import { counted } from "../format/format";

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
  accountHolder?: string;
  importedAt?: string;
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
  changed?: boolean; // TallyPrime's read-back shows the change
  reason?: string; // why the edit leaves it as it is
  error?: string; // why it was not changed
}

/** What a voucher holds before and after an edit, as the preview shows it. */
export interface VoucherFields {
  date: string;
  dateDisplay: string;
  narration: string;
  ledger: string;
  voucherType: string;
}

export interface PreviewLine {
  remoteId: string;
  before: VoucherFields;
  after: VoucherFields;
  changes: boolean;
  reason?: string; // why it stays as it is
}

export interface BulkReply {
  ok: boolean;
  preview?: PreviewLine[];
  altered?: number;
  requested?: number;
  results?: VoucherResult[];
  missingLedger?: string;
  message?: string;
  error?: string;
}

export interface UndoReply {
  ok: boolean;
  dryRun: boolean;
  stamp: string;
  wouldDelete?: SentVoucher[];
  deleted?: SentVoucher[];
  left: (SentVoucher & { error: string })[];
  ledgers: UndoLedger[]; // those the import created, in the order it created them
  message?: string;
  error?: string;
}

/** The ledgers a dry run says may go: ticked by default. */
export function deletableLedgers(reply: UndoReply): string[] {
  return (reply.ledgers ?? []).filter((l) => l.fate === "deletable").map((l) => l.name);
}

/** The undo's button: "Delete 12 vouchers from Tally", "… and 1 ledger …" when some are ticked. */
export function undoButtonLabel(vouchers: number, ledgers: number): string {
  return `Delete ${counted(vouchers, "voucher")}${ledgers ? ` and ${counted(ledgers, "ledger")}` : ""} from Tally`;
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
export function bulkBody(remoteIds: readonly string[], form: BulkForm, preview = false): BulkEditBody {
  const given = (s: string) => (s.trim() ? s.trim() : null);
  return {
    ...(preview ? { preview: true } : {}),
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

/** Each voucher's line in the grid after an edit: changed, or why not. */
export function resultsById(results: readonly VoucherResult[]): Map<string, string> {
  return new Map(results.map((r) => [r.remoteId, r.ok && r.changed !== false ? "Changed" : r.reason || r.error || "Not changed"]));
}

/** The search and filters over the list; blank fields filter nothing. */
export interface SentFilters {
  search: string; // in particulars, ledger, voucher type, bank and amount
  from: string; // DD-MM-YYYY
  to: string;
  ledger: string;
  minAmount: string;
  maxAmount: string;
  inParticulars: string; // the bulk edit's "Find in particulars": only vouchers holding it
}

export const NO_FILTERS: SentFilters = { search: "", from: "", to: "", ledger: "", minAmount: "", maxAmount: "", inParticulars: "" };

/** DD-MM-YYYY (or D-M-YYYY, with "-", "/" or ".") as YYYYMMDD; "" when it is not a date. */
export function tallyDateOf(text: string): string {
  const m = /^\s*(\d{1,2})[-/.](\d{1,2})[-/.](\d{4})\s*$/.exec(text);
  if (!m) return "";
  const [d, mo, y] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const probe = new Date(Date.UTC(y, mo - 1, d));
  if (probe.getUTCFullYear() !== y || probe.getUTCMonth() !== mo - 1 || probe.getUTCDate() !== d) return "";
  return `${y}${String(mo).padStart(2, "0")}${String(d).padStart(2, "0")}`;
}

function amountOf(text: string): number | null {
  const cleaned = text.replace(/[₹,\s]/g, "");
  if (!cleaned) return null;
  const n = Number(cleaned);
  return Number.isFinite(n) ? n : null;
}

/** A filter's text that does not read (a date or an amount) filters nothing, and says so. */
export function unreadableFilters(f: SentFilters): string[] {
  const out: string[] = [];
  if (f.from.trim() && !tallyDateOf(f.from)) out.push(`“${f.from.trim()}” is not a date (DD-MM-YYYY).`);
  if (f.to.trim() && !tallyDateOf(f.to)) out.push(`“${f.to.trim()}” is not a date (DD-MM-YYYY).`);
  if (f.minAmount.trim() && amountOf(f.minAmount) === null) out.push(`“${f.minAmount.trim()}” is not an amount.`);
  if (f.maxAmount.trim() && amountOf(f.maxAmount) === null) out.push(`“${f.maxAmount.trim()}” is not an amount.`);
  return out;
}

export function filtersActive(f: SentFilters): boolean {
  return Object.values(f).some((v) => v.trim() !== "");
}

/** Whether a voucher passes the search and every filter. */
export function matchesFilters(v: SentVoucher, f: SentFilters): boolean {
  const from = tallyDateOf(f.from), to = tallyDateOf(f.to);
  if (from && v.date < from) return false;
  if (to && v.date > to) return false;
  if (f.ledger && v.ledger.toLowerCase() !== f.ledger.toLowerCase()) return false;
  const min = amountOf(f.minAmount), max = amountOf(f.maxAmount);
  if (min !== null && v.amount < min) return false;
  if (max !== null && v.amount > max) return false;
  if (f.inParticulars && !v.narration.includes(f.inParticulars)) return false;
  const words = f.search.toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length) {
    const text = [v.narration, v.ledger, v.voucherType, v.bankLedger, v.dateDisplay, v.amount.toFixed(2)].join(" ").toLowerCase();
    if (!words.every((w) => text.includes(w))) return false;
  }
  return true;
}

/**
 * The group proposed for a ledger the bulk edit of `vouchers` needs: money received comes from a
 * debtor; money paid mostly goes to an expense, else to a creditor. Among the company's `groups`.
 */
export function groupForNewLedger(vouchers: readonly SentVoucher[], groups: readonly string[]): string {
  const received = vouchers.length > 0 && vouchers.every((v) => !v.isDebit);
  const wanted = received ? ["Sundry Debtors"] : ["Indirect Expenses", "Sundry Creditors"];
  return wanted.find((g) => groups.includes(g)) ?? groups[0] ?? "Suspense A/c";
}
