// The review's one model: the grid's rows, the user's edits of them (ticks, ledgers, voucher
// types, one row at a time or in bulk on the rows shown), their undo, the summary, and what a
// send made of them. The grid and the controls around it read it; each change says which rows
// it touched, so only their cells draw again.
import type { Ledger } from "../api/types";
import { counted } from "../format/format";
import { SummaryStore } from "./summaryStore";
import { countTick, markNeeds, setTick, summarize, type GridRow } from "./rowModel";

/** What the user can change on a row. */
export type RowField = "include" | "ledger" | "voucherType";

interface Change {
  row: GridRow;
  field: RowField;
  before: string | boolean;
  after: string | boolean;
}

/** Rows a change touched (`all`: too many to name, draw them all). */
export type Touched = readonly GridRow[] | "all";

/** The ledger every grid of the company proposes for what no rule places. */
export const SUSPENSE = "Suspense";

const key = (name: string) => name.trim().toLowerCase();

export class ReviewModel {
  readonly summary: SummaryStore;
  private readonly undoSteps: Change[][] = [];
  private readonly listeners = new Set<(touched: Touched) => void>();
  private readonly groups = new Map<string, string>(); // ledger key -> its group, of the company's ledgers

  constructor(
    readonly rows: GridRow[],
    ledgers: readonly Ledger[],
    private readonly bankLedger: string,
  ) {
    for (const l of ledgers) this.groups.set(key(l.name), l.parent);
    this.judge();
    this.summary = new SummaryStore(summarize(rows));
  }

  /** Called with the rows each change touched; returns the way to stop. */
  readonly subscribe = (listener: (touched: Touched) => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  /** Ledgers the company has now (created in the window or by a send): each row's need is judged again. */
  addLedgers(ledgers: readonly Ledger[]) {
    for (const l of ledgers) this.groups.set(key(l.name), l.parent);
    this.rejudge();
  }

  /** After rows changed outside the model (a lesson forgotten): their status and the summary again. */
  rejudge() {
    this.judge();
    Object.assign(this.summary.live, summarize(this.rows));
    this.publish("all");
  }

  private judge() {
    for (const row of this.rows) markNeeds(row, this.needsLedger(row.ledger), this.goesToSuspense(row.ledger));
  }

  /** True when the company has no ledger of this name, or it is Suspense or sits under Suspense A/c. */
  needsLedger(ledger: string): boolean {
    return !this.groups.has(key(ledger)) || this.goesToSuspense(ledger);
  }

  private goesToSuspense(ledger: string): boolean {
    return key(ledger) === key(SUSPENSE) || key(this.groups.get(key(ledger)) ?? "") === "suspense a/c";
  }

  /** The ledgers a send would create (not the company's, not the bank), each with the ticked rows that use it. */
  ledgersToCreate(): { name: string; group: string; rows: number }[] {
    const found = new Map<string, { name: string; group: string; rows: number }>();
    for (const row of this.rows) {
      if (!row.include || this.groups.has(key(row.ledger)) || key(row.ledger) === key(this.bankLedger) || !row.ledger.trim()) continue;
      // The proposal's own ledger goes where the rule says; one the user named, where a party's would.
      const group = (row.ledger === row.proposedLedger ? row.newLedgerGroup : row.partyGroup) || "Suspense A/c";
      const entry = found.get(key(row.ledger)) ?? { name: row.ledger.trim(), group, rows: 0 };
      entry.rows++;
      found.set(key(row.ledger), entry);
    }
    return [...found.values()];
  }

  /** Ticks or unticks one row (a row that cannot be sent stays unticked). False when nothing changed. */
  tick(row: GridRow, on: boolean): boolean {
    return this.set([row], "include", on) > 0;
  }

  /**
   * Sets `field` to `value` on `rows` as one step the user can undo, leaving rows that already
   * have it; returns how many changed. Only rows that can be sent change.
   */
  set(rows: readonly GridRow[], field: RowField, value: string | boolean): number {
    const step: Change[] = [];
    for (const row of rows) {
      if (!row.tickable || row[field] === value) continue;
      step.push({ row, field, before: row[field], after: value });
      this.write(row, field, value);
    }
    if (step.length === 0) return 0;
    this.undoSteps.push(step);
    this.publish(step.length > 200 ? "all" : step.map((c) => c.row));
    return step.length;
  }

  /** A cell the grid's editor already changed: kept as a step of its own. */
  edited(row: GridRow, field: RowField, before: string) {
    const after = row[field];
    if (before === after) return;
    this.write(row, field, before); // back, so that the one path below counts it
    this.set([row], field, after);
  }

  get canUndo(): boolean {
    return this.undoSteps.length > 0;
  }

  /** Takes back the last step; returns how many rows it put back (0: nothing to undo). */
  undo(): number {
    const step = this.undoSteps.pop();
    if (!step) return 0;
    for (let i = step.length - 1; i >= 0; i--) this.write(step[i].row, step[i].field, step[i].before);
    this.publish(step.length > 200 ? "all" : step.map((c) => c.row));
    return step.length;
  }

  /** Steps the user took since the review began (or since the last send). */
  get edits(): number {
    return this.undoSteps.length;
  }

  /** The rows TallyPrime confirmed, by index: shown "In Tally", unticked for good; the undo ends there. */
  markSent(indices: readonly number[]): number {
    const sent = new Set(indices);
    const touched: GridRow[] = [];
    for (const row of this.rows) {
      if (!sent.has(row.index) || row.sent) continue;
      if (row.include) countTick(this.summary.live, row, -1);
      row.include = false;
      row.tickable = false;
      row.sent = true;
      row.status = "In Tally";
      touched.push(row);
    }
    this.summary.live.tickable -= touched.length;
    this.summary.live.sent += touched.length;
    this.undoSteps.length = 0;
    this.publish(touched.length > 200 ? "all" : touched);
    return touched.length;
  }

  private write(row: GridRow, field: RowField, value: string | boolean) {
    if (field === "include") {
      setTick(this.summary.live, row, value as boolean);
      return;
    }
    if (field === "ledger") {
      if (row.include) countTick(this.summary.live, row, -1);
      row.ledger = value as string;
      markNeeds(row, this.needsLedger(row.ledger), this.goesToSuspense(row.ledger));
      if (row.include) countTick(this.summary.live, row, 1);
      return;
    }
    row.voucherType = value as string;
  }

  private publish(touched: Touched) {
    this.summary.changed();
    for (const listener of this.listeners) listener(touched);
  }
}

/** What a bulk action says it did: "Set on 23 rows", and the ticked rows it left hidden. */
export function bulkNote(changed: number, alreadySo: number, hidden: number): string {
  const done = changed > 0 ? `Set on ${counted(changed, "row")}.` : alreadySo > 0 ? "The ticked rows shown already have it." : "No ticked row is shown.";
  return hidden > 0 ? `${done} ${counted(hidden, "ticked row")} hidden by the filter or the search ${hidden === 1 ? "was" : "were"} left as ${hidden === 1 ? "it was" : "they were"}.` : done;
}
