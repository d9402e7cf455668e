// The reconciliation screen's logic as plain functions: what a line is, the filters and sums of
// the grid, the changes the user collects before one save, and how they (and a statement's
// matches) become the body of POST /api/tally/recon/set and come back as per-line results.
import type { ReconEditBody } from "../api/types";
import { checkBankDate, type BankDateCheck } from "./typedDate";

export interface ReconLine {
  remoteId: string;
  guid: string;
  editable: boolean;
  locked?: string; // why the line cannot be edited
  date: string; // YYYYMMDD
  dateDisplay: string;
  narration: string;
  party: string;
  voucherType: string;
  voucherNumber: string;
  bank: string;
  amount: number;
  deposit: number;
  withdrawal: number;
  instrumentNumber?: string;
  bankersDate: string; // YYYYMMDD, "" when unreconciled
  bankDateDisplay: string;
  reconciled: boolean;
}

export interface ReconReply {
  ok: true;
  company: string;
  banks: string[];
  voucherTypes: string[];
  ledgers: string[];
  rows: ReconLine[];
  matched: number;
  truncated: boolean;
  total: number;
  reconciled: number;
  unreconciled: number;
  editable: number;
}

export type ReconEdit = ReconEditBody;

export interface ReconResult {
  remoteId: string;
  bank: string;
  wanted: string | null;
  ok: boolean;
  error?: string;
}

export interface SetReply {
  ok: boolean;
  applied: number;
  requested: number;
  results: ReconResult[];
  message?: string;
  error?: string;
  runId?: number;
}

/** One bank line of one voucher: a transfer's two lines are two keys. */
export function lineKey(line: { remoteId: string; bank: string }): string {
  return `${line.remoteId}\u0000${line.bank}`;
}

/** The query of the bank lines' list for the grid's filters ("" for none). */
export function reconQuery(bank: string, status: string, search: string, refresh = false): string {
  const q = new URLSearchParams();
  if (bank) q.set("bank", bank);
  if (status) q.set("status", status);
  if (search.trim()) q.set("q", search.trim());
  if (refresh) q.set("refresh", "1");
  return q.toString();
}

// --- Changes collected for one save ---

/** What the user changed on a line and has not saved: a bankers' date (YYYYMMDD, "" clears), particulars. */
export interface CellChange {
  bankDate?: string;
  narration?: string;
}
export type Pending = ReadonlyMap<string, CellChange>;

/** `pending` with `change` laid over the line's earlier change; a change back to what TallyPrime holds drops out. */
export function withChange(pending: Pending, line: ReconLine, change: CellChange): Map<string, CellChange> {
  const out = new Map(pending);
  const merged: CellChange = { ...out.get(lineKey(line)), ...change };
  if (merged.bankDate === line.bankersDate) delete merged.bankDate;
  if (merged.narration === line.narration) delete merged.narration;
  if (merged.bankDate === undefined && merged.narration === undefined) out.delete(lineKey(line));
  else out.set(lineKey(line), merged);
  return out;
}

/**
 * The same bankers' date typed once for every ticked line that can take it: each is checked
 * against its own voucher's date; the lines it cannot go on come back with the reason.
 */
export function dateOnTicked(
  pending: Pending,
  lines: readonly ReconLine[],
  typed: string,
): { pending: Map<string, CellChange>; refused: { line: ReconLine; reason: string }[] } {
  let out = new Map(pending);
  const refused: { line: ReconLine; reason: string }[] = [];
  for (const line of lines) {
    if (!line.editable) continue;
    const check: BankDateCheck = checkBankDate(typed, line.date);
    if (check.ok) out = withChange(out, line, { bankDate: check.date });
    else refused.push({ line, reason: check.reason });
  }
  return { pending: out, refused };
}

/** The collected changes as edits (only what changed is sent), in the lines' order. */
export function cellEdits(lines: readonly ReconLine[], changes: Pending): ReconEdit[] {
  const edits: ReconEdit[] = [];
  for (const line of lines) {
    const change = changes.get(lineKey(line));
    if (!change || !line.editable) continue;
    const edit: ReconEdit = { remoteId: line.remoteId, bank: line.bank, date: line.date };
    if (change.bankDate !== undefined) edit.bankDate = change.bankDate;
    if (change.narration !== undefined) edit.narration = change.narration;
    edits.push(edit);
  }
  return edits;
}

/** One line of the preview shown before a save: what changes from what to what. */
export interface PreviewLine {
  key: string;
  date: string; // the voucher's, YYYYMMDD
  narration: string;
  bank: string;
  field: "Bankers' date" | "Particulars";
  from: string;
  to: string;
}

export function previewOf(lines: readonly ReconLine[], changes: Pending): PreviewLine[] {
  const out: PreviewLine[] = [];
  for (const line of lines) {
    const change = changes.get(lineKey(line));
    if (!change) continue;
    const base = { key: lineKey(line), date: line.date, narration: line.narration, bank: line.bank };
    if (change.bankDate !== undefined) out.push({ ...base, field: "Bankers' date", from: line.bankersDate, to: change.bankDate });
    if (change.narration !== undefined) out.push({ ...base, field: "Particulars", from: line.narration, to: change.narration });
  }
  return out;
}

/** Each line's outcome after a save: "Saved" or TallyPrime's (or the connector's) reason. */
export function resultsByLine(results: readonly ReconResult[]): Map<string, string> {
  const out = new Map<string, string>();
  for (const r of results) out.set(lineKey(r), r.ok ? "Saved" : r.error || "Not saved");
  return out;
}

// --- Filters and sums of what is shown ---

const MONTH_NAMES = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** "202407" → "Jul 2024". */
export function monthLabel(yyyymm: string): string {
  return `${MONTH_NAMES[Number(yyyymm.slice(4, 6)) - 1] ?? "?"} ${yyyymm.slice(0, 4)}`;
}

/** The months the lines fall in, newest first, as YYYYMM. */
export function monthsOf(lines: readonly ReconLine[]): string[] {
  return [...new Set(lines.map((l) => l.date.slice(0, 6)))].filter((m) => m.length === 6).sort().reverse();
}

/**
 * An amount filter as typed: "5000" (that amount, either way), "1000-5000" (between, both
 * included), ">5000", "<500"; Indian grouping and ₹ allowed. Null when the text is empty;
 * "invalid" when it reads as none of these.
 */
export function amountFilter(typed: string): ((amount: number) => boolean) | null | "invalid" {
  const text = typed.replace(/[₹,\s]/g, "");
  if (!text) return null;
  const num = (s: string) => (/^\d+(\.\d{1,2})?$/.test(s) ? Number(s) : NaN);
  let m = /^([<>])(.+)$/.exec(text);
  if (m) {
    const n = num(m[2]);
    if (Number.isNaN(n)) return "invalid";
    return m[1] === ">" ? (a) => a > n : (a) => a < n;
  }
  m = /^([^-]+)-([^-]+)$/.exec(text);
  if (m) {
    const lo = num(m[1]), hi = num(m[2]);
    if (Number.isNaN(lo) || Number.isNaN(hi)) return "invalid";
    return (a) => a >= Math.min(lo, hi) - 0.005 && a <= Math.max(lo, hi) + 0.005;
  }
  const n = num(text);
  if (Number.isNaN(n)) return "invalid";
  return (a) => Math.abs(a - n) < 0.005;
}

/** What a line is to the statement last matched: "" when no statement was matched or it lies outside it. */
export type MatchState = "matched" | "ambiguous" | "unmatched" | "";

export interface LineFilter {
  month: string; // YYYYMM or ""
  match: MatchState | "";
  amount: string;
}

export function filterLines(
  lines: readonly ReconLine[],
  filter: LineFilter,
  matchOf: (line: ReconLine) => MatchState,
): ReconLine[] {
  const byAmount = amountFilter(filter.amount);
  return lines.filter(
    (l) =>
      (!filter.month || l.date.startsWith(filter.month)) &&
      (!filter.match || matchOf(l) === filter.match) &&
      (typeof byAmount !== "function" || byAmount(l.withdrawal || l.deposit)),
  );
}

export function sumsOf(lines: readonly ReconLine[]): { withdrawals: number; deposits: number } {
  let withdrawals = 0, deposits = 0;
  for (const l of lines) {
    withdrawals += l.withdrawal;
    deposits += l.deposit;
  }
  return { withdrawals: Math.round(withdrawals * 100) / 100, deposits: Math.round(deposits * 100) / 100 };
}
