// The review grid's rows and everything the window derives from them: the status of a row,
// the filters, the summary line and the body that carries the user's choices to the bridge.
import type { ImportBody, ImportReply, Issue, IssueAction, LessonKey, Ledger, PreparedRow, RowEdit, SmartData, StatementBody } from "../api/types";
import { counted, date as displayDate } from "../format/format";

export interface GridRow extends PreparedRow {
  withdrawal: number | null;
  deposit: number | null;
  balance: string; // as the bank wrote it, "" when the statement has no balance column
  tickable: boolean; // valid and not already in the books
  status: string; // what the Status column says
  proposedLedger: string; // the proposal the source describes, to tell when the user changed it
  proposedVoucherType: string;
  reference: string;
  newLedgerGroup: string;
  partyGroup: string;
  needsLedger: boolean; // its ledger is Suspense, or one the company does not have yet
  toSuspense: boolean; // its ledger is Suspense or sits under Suspense A/c
  sent: boolean; // sent in this review and confirmed by TallyPrime
}

export type RowFilter = "all" | "send" | "needs" | "duplicates" | "invalid";

export const FILTERS: { id: RowFilter; label: string }[] = [
  { id: "all", label: "All" },
  { id: "send", label: "To send" },
  { id: "needs", label: "Needs a ledger" },
  { id: "duplicates", label: "Duplicates" },
  { id: "invalid", label: "Invalid" },
];

export const NEEDS_LEDGER = "needs a ledger";

const DUPLICATE_REASONS: Record<string, string> = {
  tally: "Already in Tally",
  local: "Sent by the connector",
  batch: "Repeats a row above",
};

// The normalizer's reasons, in the few words the Status column has room for (the whole reason
// is the cell's title).
const INVALID_WORDS: [RegExp, string][] = [
  [/amount/i, "no amount"],
  [/date/i, "no date"],
];

/** The Status column's words for a row. */
export function statusText(row: PreparedRow & Partial<Pick<GridRow, "sent" | "needsLedger">>): string {
  if (row.sent) return "In Tally";
  if (!row.valid) {
    const words = INVALID_WORDS.find(([pattern]) => pattern.test(row.reason))?.[1] ?? row.reason;
    return words ? `Invalid: ${words}` : "Invalid";
  }
  if (row.duplicate) {
    const base = DUPLICATE_REASONS[row.dupSource] ?? "Duplicate";
    return row.dupSource === "local" && row.dupWhen ? `${base} on ${row.dupWhen}` : base;
  }
  if (row.needsLedger) return NEEDS_LEDGER;
  return row.derived ? "New (amount from the balance)" : "New";
}

/** Sets whether the row's ledger still has to be found, and its status with it. */
export function markNeeds(row: GridRow, needsLedger: boolean, toSuspense: boolean) {
  row.needsLedger = row.tickable && needsLedger;
  row.toSuspense = row.tickable && toSuspense;
  row.status = statusText(row);
}

/** The column of a statement's running balance, or -1. */
export function balanceColumn(headers: readonly string[]): number {
  return headers.findIndex((h) => /\bbal(ance)?\b/i.test(String(h)));
}

function cellText(value: unknown): string {
  if (value === null || value === undefined) return "";
  return typeof value === "string" ? value.trim() : String(value);
}

/** One grid row per prepared row, with withdrawal/deposit split and the statement's balance. */
export function buildRows(prepared: readonly PreparedRow[], smartData: SmartData): GridRow[] {
  const balanceAt = balanceColumn(smartData.headers ?? []);
  return prepared.map((row) => {
    const source = smartData.rows?.[row.index];
    const tickable = row.valid && !row.duplicate;
    return {
      ...row,
      include: tickable && row.include,
      withdrawal: row.valid && row.direction === "debit" ? row.amount : null,
      deposit: row.valid && row.direction === "credit" ? row.amount : null,
      balance: balanceAt >= 0 && Array.isArray(source) ? cellText(source[balanceAt]) : "",
      tickable,
      status: statusText(row),
      proposedLedger: row.ledger,
      proposedVoucherType: row.voucherType,
      reference: row.reference ?? "",
      newLedgerGroup: row.newLedgerGroup ?? "",
      partyGroup: row.partyGroup ?? "",
      needsLedger: false,
      toSuspense: false,
      sent: false,
    };
  });
}

export const CHANGED_BY_YOU = "changed by you";

/** The Source column's words: where the proposal came from, unless the user changed it. */
export function sourceOf(row: GridRow): string {
  if (!row.valid) return "";
  if (row.ledger !== row.proposedLedger || row.voucherType !== row.proposedVoucherType) return CHANGED_BY_YOU;
  return row.sourceText;
}

export function sameLesson(a: LessonKey | null, b: LessonKey): boolean {
  return a !== null && a.core === b.core && a.isDebit === b.isDebit;
}

/**
 * After a lesson is forgotten: the rows it proposed for lose it, and those the user left as
 * proposed take what the rules propose instead. Returns how many rows changed.
 */
export function forgetLesson(rows: GridRow[], lesson: LessonKey): number {
  let changed = 0;
  for (const row of rows) {
    if (!sameLesson(row.lesson, lesson)) continue;
    const untouched = row.ledger === row.proposedLedger && row.voucherType === row.proposedVoucherType;
    if (row.rules) {
      if (untouched) {
        row.ledger = row.rules.ledger;
        row.voucherType = row.rules.voucherType;
      }
      row.proposedLedger = row.rules.ledger;
      row.proposedVoucherType = row.rules.voucherType;
      row.source = row.rules.source;
      row.sourceText = row.rules.sourceText;
    }
    row.lesson = null;
    row.rules = null;
    changed++;
  }
  return changed;
}

export function passesFilter(filter: RowFilter, row: GridRow): boolean {
  switch (filter) {
    case "send":
      return row.include;
    case "needs":
      return row.include && row.needsLedger;
    case "duplicates":
      return row.valid && row.duplicate;
    case "invalid":
      return !row.valid;
    default:
      return true;
  }
}

export interface Summary {
  rows: number;
  tickable: number; // valid and not already in the books
  ticked: number;
  withdrawalPaise: number; // of the ticked rows, in whole paise so ticks add and take away exactly
  depositPaise: number;
  needsLedger: number; // of the ticked rows
  toSuspense: number; // of the ticked rows
  duplicates: number;
  invalid: number;
  sent: number; // rows sent in this review
}

const paise = (rupees: number | null) => (rupees === null ? 0 : Math.round(rupees * 100));

export function summarize(rows: readonly GridRow[]): Summary {
  const s: Summary = {
    rows: rows.length,
    tickable: 0,
    ticked: 0,
    withdrawalPaise: 0,
    depositPaise: 0,
    needsLedger: 0,
    toSuspense: 0,
    duplicates: 0,
    invalid: 0,
    sent: 0,
  };
  for (const row of rows) {
    if (!row.valid) s.invalid++;
    else if (row.duplicate) s.duplicates++;
    if (row.sent) s.sent++;
    if (row.tickable) s.tickable++;
    if (row.include) countTick(s, row, 1);
  }
  return s;
}

/** Counts a ticked row into the summary (1) or out of it (-1). */
export function countTick(s: Summary, row: GridRow, sign: 1 | -1) {
  s.ticked += sign;
  s.withdrawalPaise += sign * paise(row.withdrawal);
  s.depositPaise += sign * paise(row.deposit);
  if (row.needsLedger) s.needsLedger += sign;
  if (row.toSuspense) s.toSuspense += sign;
}

/**
 * Ticks or unticks one row and keeps `summary` in step with it, so a tick costs the same with
 * fifty thousand rows as with ten. False when nothing changed (already so, or not tickable).
 */
export function setTick(summary: Summary, row: GridRow, on: boolean): boolean {
  if (row.include === on || (on && !row.tickable)) return false;
  row.include = on;
  countTick(summary, row, on ? 1 : -1);
  return true;
}

export function filterCount(filter: RowFilter, summary: Summary): number {
  switch (filter) {
    case "send":
      return summary.ticked;
    case "needs":
      return summary.needsLedger;
    case "duplicates":
      return summary.duplicates;
    case "invalid":
      return summary.invalid;
    default:
      return summary.rows;
  }
}

export type { RowEdit } from "../api/types";

/**
 * The grid as the import route reads it (`mapping`, keyed by the row's index in decimal):
 * every valid row the user did not tick is left out explicitly, and every ticked row carries
 * the ledger and voucher type the user sees, so what is sent is what was on the screen.
 */
export function mappingOf(rows: readonly GridRow[]): Record<string, RowEdit> {
  const mapping: Record<string, RowEdit> = {};
  for (const row of rows) {
    if (!row.valid) continue;
    if (!row.include) mapping[String(row.index)] = { include: false };
    else mapping[String(row.index)] = { ledger: row.ledger, voucherType: row.voucherType };
  }
  return mapping;
}

export interface StatementChoice {
  smartData: SmartData;
  bankLedger: string;
}

/** The body of /api/prepare (and /api/preview). */
export function prepareBody(choice: StatementChoice): StatementBody {
  return { smartData: choice.smartData, bankLedger: choice.bankLedger };
}

/**
 * The body of /api/import; `dryRun` for Check. Ledgers are created only with `ledgerGroups`,
 * the user's confirmed group for each; without it a send that needs one is stopped by the
 * check. A Check lists what would be created all the same.
 */
export function importBody(
  choice: StatementChoice,
  rows: readonly GridRow[],
  dryRun: boolean,
  ledgerGroups?: Record<string, string>,
  withoutDayBookCheck = false,
): ImportBody {
  return {
    smartData: choice.smartData,
    bankLedger: choice.bankLedger,
    mapping: mappingOf(rows),
    autoCreateLedgers: dryRun || ledgerGroups !== undefined,
    ledgerGroups: ledgerGroups ?? {},
    skipDuplicates: true,
    sendWithoutDayBookCheck: withoutDayBookCheck,
    dryRun,
  };
}

/** The issue action by which the user chooses to send although TallyPrime did not answer the Day Book read. */
export const SEND_WITHOUT_DAYBOOK_CHECK = "sendWithoutDayBookCheck";

/** The ticked rows an issue's row action unticks (it names them by Sr number); none for other actions. */
export function rowsOfAction(rows: readonly GridRow[], action: IssueAction): GridRow[] {
  if (action.type !== "untick" || !Array.isArray(action.rows)) return [];
  const srNos = new Set(action.rows);
  return rows.filter((row) => row.include && srNos.has(row.srNo));
}

/** Ledgers a statement can belong to: those under a bank group (Bank Accounts, Bank OD A/c, …). */
export function bankLedgers(ledgers: readonly Ledger[]): Ledger[] {
  return ledgers.filter((l) => /\bbank\b/i.test(l.parent)).sort((a, b) => a.name.localeCompare(b.name));
}

/** Names for a type-ahead: those containing every word typed, names starting with it first. */
export function matchNames(names: readonly string[], typed: string, limit = 50): string[] {
  const query = typed.trim().toLowerCase();
  if (!query) return names.slice(0, limit);
  const words = query.split(/\s+/);
  const starts: string[] = [];
  const contains: string[] = [];
  for (const name of names) {
    const lower = name.toLowerCase();
    if (!words.every((w) => lower.includes(w))) continue;
    (lower.startsWith(query) ? starts : contains).push(name);
    if (starts.length >= limit) break;
  }
  return starts.concat(contains).slice(0, limit);
}

export type Tone = "good" | "warn" | "bad";

export interface Outcome {
  tone: Tone;
  headline: string;
  lines: string[];
}

/** What the user is told at the end of a Check or a Send. */
export function outcomeOf(reply: ImportReply): Outcome {
  const lines: string[] = [];
  const skipped = reply.duplicatesSkipped ?? 0;
  const invalid = reply.invalidSkipped ?? 0;
  const toCreate = reply.ledgersToCreate ?? [];
  // A check never sends: it says that nothing can go yet.
  if (reply.blocked)
    return { tone: "bad", headline: reply.dryRun ? "Nothing can be sent yet: see what needs doing below." : "Nothing was sent to Tally: see what needs doing below.", lines };
  const unconfirmed = reply.landed === "unconfirmed" ? (reply.unconfirmed ?? 0) : 0;
  if (unconfirmed > 0) {
    const created = reply.created ?? 0;
    const rest = (reply.expected ?? 0) - created - unconfirmed;
    if (!reply.message) lines.push(`${counted(created, "voucher")} confirmed in Tally so far.`);
    if (rest > 0) lines.push(`${counted(rest, "voucher")} not sent yet: send again once the others are confirmed.`);
    return { tone: "warn", headline: reply.message ?? "", lines };
  }
  if (!reply.ok && !reply.dryRun) {
    lines.push("Nothing was sent to Tally: see what needs doing below.");
    return { tone: "bad", headline: reply.message || reply.error || "Tally could not be used.", lines };
  }
  if (reply.dryRun) {
    const groups = new Map((reply.ledgersToCreateGroups ?? []).map((l) => [l.name, l.group]));
    const named = toCreate.map((name) => (groups.get(name) ? `${name} (under ${groups.get(name)})` : name));
    if (toCreate.length) lines.push(`Send creates these ledgers first, once you confirm them: ${named.join(", ")}.`);
    if (skipped) lines.push(`${counted(skipped, "duplicate")} will be left out.`);
    if (invalid) lines.push(`${counted(invalid, "invalid row")} will be left out.`);
    return { tone: (reply.toImport ?? 0) > 0 ? "good" : "warn", headline: reply.message ?? "", lines };
  }
  if ((reply.expected ?? 0) === 0) {
    lines.push("Nothing new was sent: every ticked row is already in Tally or cannot be sent.");
    if (skipped) lines.push(`${counted(skipped, "row")} skipped as already in Tally.`);
    return { tone: "warn", headline: reply.message ?? "Nothing new to import.", lines };
  }
  // The bridge's headline already says how many got in ("Imported 12 vouchers into Tally.").
  if (!reply.message) lines.push(`${counted(reply.created ?? 0, "voucher")} created in Tally.`);
  const created = reply.ledgersCreated ?? [];
  if (created.length) lines.push(`Ledgers created: ${created.join(", ")}.`);
  if (skipped) lines.push(`${counted(skipped, "row")} skipped as duplicates.`);
  if (invalid) lines.push(`${counted(invalid, "invalid row")} left out.`);
  if (!reply.reconciled) lines.push("Some vouchers did not get in: follow the steps below, then send again. Nothing is sent twice.");
  return { tone: reply.reconciled ? "good" : "warn", headline: reply.message ?? "", lines };
}

const SEVERITY_ORDER: Record<string, number> = { blocker: 0, warning: 1, info: 2 };

// The check's outcome already lists the ledgers a send would create, each with its group.
const SAID_IN_THE_OUTCOME = "LEDGER_WILL_BE_CREATED";

/** The issues shown beside the outcome of `reply`, most serious first: none the outcome says already. */
export function issuesBeside(reply: ImportReply): Issue[] {
  const said = reply.dryRun && (reply.ledgersToCreate ?? []).length > 0;
  return sortIssues((reply.issues ?? []).filter((issue) => !(said && issue.code === SAID_IN_THE_OUTCOME)));
}

/** Issues most serious first, otherwise in the bridge's order. */
export function sortIssues(issues: readonly Issue[]): Issue[] {
  return issues
    .map((issue, i) => ({ issue, i }))
    .sort((a, b) => (SEVERITY_ORDER[a.issue.severity] ?? 3) - (SEVERITY_ORDER[b.issue.severity] ?? 3) || a.i - b.i)
    .map((x) => x.issue);
}

export { displayDate };
