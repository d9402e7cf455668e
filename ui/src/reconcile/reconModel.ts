// The reconciliation grid's logic as plain functions: what a line is, and how the user's
// changes become the body of POST /api/tally/recon/set and come back as per-line results.

export interface ReconLine {
  remoteId: string;
  guid: string;
  editable: boolean;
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

export interface ReconEdit {
  remoteId: string;
  bank: string;
  date: string;
  bankDate?: string | null; // "" clears, a typed date sets, absent leaves
  narration?: string | null;
}

export interface ReconResult {
  remoteId: string;
  bank: string;
  wanted: string | null;
  ok: boolean;
  error?: string;
}

/** One bank line of one voucher: a transfer's two lines are two keys. */
export function lineKey(line: { remoteId: string; bank: string }): string {
  return `${line.remoteId}\u0000${line.bank}`;
}

/** The query of GET /api/tally/recon for the grid's filters. */
export function reconQuery(bank: string, status: string, search: string, refresh = false): string {
  const q = new URLSearchParams();
  if (bank) q.set("bank", bank);
  if (status) q.set("status", status);
  if (search.trim()) q.set("q", search.trim());
  if (refresh) q.set("refresh", "1");
  const text = q.toString();
  return "/api/tally/recon" + (text ? "?" + text : "");
}

function editOf(line: ReconLine): ReconEdit {
  return { remoteId: line.remoteId, bank: line.bank, date: line.date };
}

/** The same bankers' date (as typed; "" clears) for every editable line given. */
export function bankDateEdits(lines: readonly ReconLine[], typed: string): ReconEdit[] {
  return lines.filter((l) => l.editable).map((l) => ({ ...editOf(l), bankDate: typed.trim() }));
}

/** Changes typed into cells, by line key, as edits (only what changed is sent). */
export interface CellChange {
  bankDate?: string;
  narration?: string;
}
export function cellEdits(lines: readonly ReconLine[], changes: ReadonlyMap<string, CellChange>): ReconEdit[] {
  const edits: ReconEdit[] = [];
  for (const line of lines) {
    const change = changes.get(lineKey(line));
    if (!change || !line.editable) continue;
    const edit = editOf(line);
    if (change.bankDate !== undefined) edit.bankDate = change.bankDate.trim();
    if (change.narration !== undefined) edit.narration = change.narration;
    edits.push(edit);
  }
  return edits;
}

/** Each line's outcome after a save: "Saved" or TallyPrime's (or the connector's) reason. */
export function resultsByLine(results: readonly ReconResult[]): Map<string, string> {
  const out = new Map<string, string>();
  for (const r of results) out.set(lineKey(r), r.ok ? "Saved" : r.error || "Not saved");
  return out;
}
