// A statement matched against the bank's lines (POST /api/tally/recon/match), and how the
// user's review of it (pairs kept or turned down, a line chosen for an ambiguous row) becomes
// the bankers' dates one save applies.
import type { SmartData } from "../api/types";
import { lineKey, type MatchState, type ReconEdit, type ReconLine } from "./reconModel";

export interface StatementRow {
  index: number; // in the statement's rows
  date: string;
  dateDisplay: string;
  valueDate: string;
  bankDate: string; // the value date, else the date: what a matched line is given
  bankDateDisplay: string;
  narration: string;
  reference: string;
  amount: number;
  isDebit: boolean;
  balance: number | null;
  key: string;
}

export type KeyedLine = ReconLine & { key: string };

export interface MatchedPair {
  row: StatementRow;
  line: KeyedLine;
  why: string;
  done: boolean; // the line already holds the row's date
}

export interface AmbiguousRow {
  row: StatementRow;
  lines: KeyedLine[];
  why: string;
}

export interface MatchReply {
  ok: true;
  company: string;
  bank: string;
  from: string;
  to: string;
  fromDisplay: string;
  toDisplay: string;
  matched: MatchedPair[];
  ambiguous: AmbiguousRow[];
  bankOnly: StatementRow[];
  booksOnly: KeyedLine[];
  toApply: number;
}

/** The user's review: pairs turned down for this save only (by row key), and the line chosen for each ambiguous row. */
export interface Review {
  skipped: ReadonlySet<string>;
  chosen: ReadonlyMap<string, string>; // row key -> line key
}

export const emptyReview: Review = { skipped: new Set(), chosen: new Map() };

function edit(row: StatementRow, line: ReconLine): ReconEdit {
  return { remoteId: line.remoteId, bank: line.bank, date: line.date, bankDate: row.bankDate };
}

/**
 * The bankers' dates to apply: every pair kept whose line does not hold its row's date yet,
 * and every ambiguous row's chosen line. A line chosen twice goes once, with the first row's date.
 */
export function datesToApply(reply: MatchReply, review: Review): ReconEdit[] {
  const out: ReconEdit[] = [];
  const taken = new Set<string>();
  const add = (row: StatementRow, line: ReconLine) => {
    const key = lineKey(line);
    if (taken.has(key) || line.bankersDate === row.bankDate || !line.editable) return;
    taken.add(key);
    out.push(edit(row, line));
  };
  for (const p of reply.matched) if (!review.skipped.has(p.row.key)) add(p.row, p.line);
  for (const a of reply.ambiguous) {
    const chosen = a.lines.find((l) => l.key === review.chosen.get(a.row.key));
    if (chosen) add(a.row, chosen);
  }
  return out;
}

/** Every line's state against the statement, by line key. */
export function matchStates(reply: MatchReply | null): Map<string, { state: MatchState; why: string }> {
  const out = new Map<string, { state: MatchState; why: string }>();
  if (!reply) return out;
  for (const p of reply.matched) out.set(lineKey(p.line), { state: "matched", why: p.why });
  for (const a of reply.ambiguous) for (const l of a.lines) out.set(lineKey(l), { state: "ambiguous", why: a.why });
  for (const l of reply.booksOnly) out.set(lineKey(l), { state: "unmatched", why: "Not on the statement" });
  return out;
}

/** The statement cut down to the rows given (the bank's rows the books lack), to send them. */
export function statementOf(smartData: SmartData, rows: readonly StatementRow[]): SmartData {
  const wanted = new Set(rows.map((r) => r.index));
  return { headers: smartData.headers, rows: smartData.rows.filter((_, i) => wanted.has(i)) };
}
