// The review of one statement: filters, search, bulk actions on the rows shown and their undo,
// the grid, and Check and Send with what came of them. Everything reads the one review model.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { api, okOrThrow } from "../api/api";
import type { ImportReply, IssueAction, LessonKey, PrepareReply, Progress } from "../api/types";
import { useBridge } from "../app/bridgeState";
import { count, counted, money } from "../format/format";
import { ChoiceInput } from "../widgets/ChoiceInput";
import { Failure } from "../widgets/Failure";
import { SelectField } from "../widgets/SelectField";
import { CreateMasterDialog, type CreateRequest } from "./CreateMasterDialog";
import { ExportReviewed } from "./ExportReviewed";
import { LedgerPlanDialog, type LedgerPlan } from "./LedgerPlanDialog";
import { ReviewGrid, type ReviewGridHandle } from "./ReviewGrid";
import { bulkNote, type ReviewModel, type RowField } from "./reviewModel";
import {
  FILTERS,
  filterCount,
  forgetLesson,
  importBody,
  rowsOfAction,
  SEND_WITHOUT_DAYBOOK_CHECK,
  type GridRow,
  type RowFilter,
} from "./rowModel";
import { NO_SEARCH, SEARCH_COLUMNS, type Search, type SearchColumn } from "./search";
import { SendPanel, type Phase, type SendPanelProps } from "./SendPanel";
import { ShownStore, useShown } from "./shownStore";
import type { Statement } from "./statementFile";
import { useSummary } from "./summaryStore";
import { bankVoucherTypes } from "./voucherTypes";

const PROGRESS_MS = 300;

export interface Review {
  reply: PrepareReply;
  model: ReviewModel;
  bankLedger: string;
  statement: Statement;
}

export interface ReviewSectionProps {
  review: Review;
  company: string;
  onLessonsChanged: () => void;
  forgottenInList: LessonKey | null; // the lesson last forgotten from the list
}

/** Takes a lesson back: the connector forgets it for `company` ("" for the import's company). */
export async function forgetOnConnector(company: string, lesson: LessonKey) {
  okOrThrow(await api.forgetLessons({ company, lessons: [{ core: lesson.core, isDebit: lesson.isDebit }] }));
}

// Keys typed into a box, a list or an editor are that control's own.
const typingIn = (target: EventTarget | null) =>
  target instanceof HTMLElement &&
  (target.isContentEditable || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement ||
    (target instanceof HTMLInputElement && target.type !== "checkbox"));

export function ReviewSection({ review, company, onLessonsChanged, forgottenInList }: ReviewSectionProps) {
  const { refresh } = useBridge();
  const { reply, model } = review;
  const grid = useRef<ReviewGridHandle>(null);
  const shown = useMemo(() => new ShownStore(), []);
  const [filter, setFilter] = useState<RowFilter>("all");
  const [searchText, setSearchText] = useState("");
  const [searchColumn, setSearchColumn] = useState<SearchColumn>("narration");
  const [search, setSearch] = useState<Search>(NO_SEARCH);
  const [ledgerNames, setLedgerNames] = useState(() => reply.ledgers.map((l) => l.name).sort((a, b) => a.localeCompare(b)));
  const [voucherTypes, setVoucherTypes] = useState(() => bankVoucherTypes(reply));
  const [bulkLedger, setBulkLedger] = useState("");
  const [bulkType, setBulkType] = useState("");
  const [note, setNote] = useState("");
  const [creating, setCreating] = useState<(CreateRequest & { row: GridRow | null }) | null>(null);
  const [confirming, setConfirming] = useState<LedgerPlan | null>(null);
  const [phase, setPhase] = useState<Phase>("idle");
  const [checked, setChecked] = useState(false);
  const [outcome, setOutcome] = useState<ImportReply | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [progress, setProgress] = useState<Progress | null>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const sectionRef = useRef<HTMLElement>(null);
  const phaseRef = useRef(phase);
  phaseRef.current = phase;
  const ledgerRef = useRef(ledgerNames);
  ledgerRef.current = ledgerNames;
  const vtypeRef = useRef(voucherTypes);
  vtypeRef.current = voucherTypes;
  // The grid's callbacks stay the same functions for the life of the review (the grid is memoized).
  const ledgerNamesOf = useCallback(() => ledgerRef.current, []);
  const voucherTypesOf = useCallback(() => vtypeRef.current, []);
  const groups = reply.groups;
  const createFromGrid = useCallback(
    (kind: CreateRequest["kind"], typed: string, row: GridRow) =>
      setCreating({
        kind,
        name: typed,
        parent: kind === "ledger" ? row.partyGroup || "Suspense A/c" : row.direction === "credit" ? "Receipt" : "Payment",
        row,
      }),
    [],
  );

  // The review opens with the keyboard on the first row.
  useEffect(() => grid.current?.focusFirstCell(), []);

  // The search waits for a pause in the typing, but never past the moment the user moves on:
  // Enter or leaving the box applies it at once, so the row they then click or edit is one of
  // its rows, and no search landing later ends their edit.
  useEffect(() => {
    const t = window.setTimeout(() => setSearch({ text: searchText, column: searchColumn }), 150);
    return () => window.clearTimeout(t);
  }, [searchText, searchColumn]);
  const searchNow = () => {
    const now = { text: searchText, column: searchColumn };
    grid.current?.search(now);
    setSearch(now);
  };

  const undo = useCallback(() => {
    const n = model.undo();
    setNote(n ? `Undone: ${counted(n, "row")} as ${n === 1 ? "it was" : "they were"} before.` : "");
  }, [model]);

  // Set by the Day Book blocker's action: the next send goes without that check, by the user's choice.
  const withoutDayBookCheck = useRef(false);
  const run = async (dryRun: boolean, ledgerGroups?: Record<string, string>) => {
    const skipDayBook = !dryRun && withoutDayBookCheck.current;
    withoutDayBookCheck.current = false;
    setPhase(dryRun ? "checking" : "sending");
    setError(null);
    setOutcome(null);
    setProgress(null);
    let polling = !dryRun;
    const poll = async () => {
      while (polling) {
        // A failed read is no news: the send's own answer reports a lost connection.
        const p = await api.importProgress();
        if (polling && p.kind === "ok") setProgress(p.body);
        await new Promise((r) => window.setTimeout(r, PROGRESS_MS));
      }
    };
    void poll();
    const plan = model.ledgersToCreate();
    const checkGroups = Object.fromEntries(plan.map((l) => [l.name, l.group]));
    try {
      const body = importBody(
        { smartData: review.statement.smartData, bankLedger: review.bankLedger },
        model.rows,
        dryRun,
        dryRun ? checkGroups : ledgerGroups,
        skipDayBook,
      );
      const answer = await api.import(body);
      // A blocked or failed import still answers with its issues: show them as the outcome.
      const reply = answer.kind === "ok" ? answer.body : answer.kind === "refused" && answer.failure.kind === "refused" ? answer.body : null;
      if (reply) {
        if (!dryRun) landed(reply, ledgerGroups ?? {});
        setOutcome(reply);
      } else setError(answer.kind === "ok" ? null : answer.failure);
    } catch (e) {
      setError(e);
    } finally {
      polling = false;
      setChecked(true);
      setPhase("idle");
      if (!dryRun) onLessonsChanged();
      void refresh();
    }
  };

  // What TallyPrime confirmed shows in the grid at once: those rows "In Tally", the ledgers made.
  const landed = (answer: ImportReply, ledgerGroups: Record<string, string>) => {
    const made = answer.ledgersCreated ?? [];
    if (made.length) {
      model.addLedgers(made.map((name) => ({ name, parent: ledgerGroups[name] ?? "" })));
      setLedgerNames((names) => [...new Set([...names, ...made])].sort((a, b) => a.localeCompare(b)));
    }
    if (answer.sentRows?.length) model.markSent(answer.sentRows);
    setNote("");
  };

  const send = () => {
    if (phaseRef.current !== "idle" || model.summary.live.ticked === 0) return; // as the disabled button
    const plan = { ledgers: model.ledgersToCreate(), toSuspense: model.summary.live.toSuspense };
    if (plan.ledgers.length || plan.toSuspense) setConfirming(plan);
    else void run(false);
  };
  const sendRef = useRef(send);
  sendRef.current = send;
  const checkRef = useRef(() => void run(true));
  checkRef.current = () => {
    if (phaseRef.current === "idle") void run(true);
  };

  // Ctrl+F finds in the statement; Ctrl+Z takes back the last change; Alt+C checks, Alt+S sends.
  // Only while this screen is the one shown (screens stay mounted behind the others).
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!sectionRef.current || sectionRef.current.closest("[hidden]")) return;
      const ctrl = e.ctrlKey || e.metaKey;
      const letter = e.key.toLowerCase();
      if (ctrl && letter === "f") {
        e.preventDefault();
        searchRef.current?.focus();
        searchRef.current?.select();
      } else if (ctrl && !e.shiftKey && letter === "z" && !typingIn(e.target)) {
        e.preventDefault();
        undo();
      } else if (e.altKey && !ctrl && (e.code === "KeyC" || e.code === "KeyS") && !document.querySelector(".modal-backdrop")) {
        e.preventDefault();
        (e.code === "KeyC" ? checkRef : sendRef).current();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [undo]);

  const onAction = (action: IssueAction) => {
    if (action.type === SEND_WITHOUT_DAYBOOK_CHECK) {
      withoutDayBookCheck.current = true;
      return send();
    }
    const n = model.set(rowsOfAction(model.rows, action), "include", false);
    if (n > 0) setNote(`Unticked ${counted(n, "row")}.`);
  };

  // A lesson forgotten from the list leaves the rows it proposed for with the rules' proposal.
  useEffect(() => {
    if (forgottenInList && forgetLesson(model.rows, forgottenInList) > 0) model.rejudge();
  }, [forgottenInList, model]);

  const [forgetError, setForgetError] = useState<unknown>(null);
  const forgetRow = async (row: GridRow) => {
    if (!row.lesson) return;
    const lesson = row.lesson;
    try {
      await forgetOnConnector(company || reply.company || "", lesson);
      setForgetError(null);
      forgetLesson(model.rows, lesson);
      model.rejudge();
      onLessonsChanged();
    } catch (e) {
      setForgetError(e);
    }
  };
  // The grid keeps its props stable, so it is handed one callback that reaches the latest.
  const forgetRef = useRef(forgetRow);
  forgetRef.current = forgetRow;
  const forgetFromGrid = useCallback((row: GridRow) => void forgetRef.current(row), []);

  const created = (name: string, parent: string) => {
    if (!creating) return;
    if (creating.kind === "ledger") {
      setLedgerNames((names) => (names.includes(name) ? names : [...names, name].sort((a, b) => a.localeCompare(b))));
      model.addLedgers([{ name, parent }]);
    } else setVoucherTypes((names) => (names.includes(name) ? names : [...names, name]));
    if (creating.row) model.set([creating.row], creating.kind, name);
    else if (creating.kind === "ledger") setBulkLedger(name);
    else setBulkType(name);
    setCreating(null);
  };

  // A bulk action changes the ticked rows the user sees, and says what it left alone.
  const setOnShown = (field: RowField, value: string) => {
    const targets = (grid.current?.shownRows() ?? []).filter((r) => r.include);
    const changed = model.set(targets, field, value);
    setNote(bulkNote(changed, targets.length - changed, model.summary.live.ticked - targets.length));
  };

  const companyName = company || reply.company || "";
  const sourceName = review.statement.source.toLowerCase() === "the sample statement" ? "the sample statement" : review.statement.source;
  return (
    <section ref={sectionRef} className="card review" aria-labelledby="review-h">
      <div className="review-head">
        {/* The statement's name is on the folded steps' line; the heading still says it to a screen reader. */}
        <h2 id="review-h" aria-label={`Review ${sourceName}`}>
          Review
        </h2>
        <SummaryLine model={model} />
        <ExportReviewed rows={model.rows} company={companyName} bankLedger={review.bankLedger} />
      </div>
      {!reply.dedupeChecked && reply.dedupeNote && <p className="warn-text">{reply.dedupeNote}</p>}
      {reply.dedupeChecked && reply.dedupeNote && <p className="muted">{reply.dedupeNote}</p>}
      <div className="toolbar">
        <div className="filters" role="group" aria-label="Show">
          {FILTERS.map((f) => (
            <button key={f.id} type="button" aria-pressed={filter === f.id} className={`chip chip-${f.id}`} onClick={() => setFilter(f.id)}>
              {f.label} <ChipCount model={model} filter={f.id} />
            </button>
          ))}
        </div>
        <div className="search-box" role="search">
          <input
            ref={searchRef}
            type="search"
            className="search"
            placeholder="Find (Ctrl+F)…"
            aria-label="Find in rows"
            value={searchText}
            onChange={(e) => setSearchText(e.target.value)}
            onBlur={searchNow}
            onKeyDown={(e) => {
              if (e.key !== "Enter") return;
              searchNow();
              grid.current?.focusFirstCell();
            }}
          />
          <select aria-label="Find in" value={searchColumn} onChange={(e) => setSearchColumn(e.target.value as SearchColumn)}>
            {SEARCH_COLUMNS.map((c) => (
              <option key={c.id} value={c.id}>
                {c.label}
              </option>
            ))}
          </select>
          <ShownTicked shown={shown} model={model} searching={search.text.trim() !== "" || filter !== "all"} />
        </div>
      </div>
      <div className="toolbar bulk" role="group" aria-label="Change the ticked rows shown">
        <ChoiceInput
          label="Ledger for the ticked rows shown"
          placeholder="Ledger…"
          options={ledgerNames}
          initial={bulkLedger}
          key={`ledger-${bulkLedger}`}
          createLabel="+ Create new ledger…"
          onChoose={setBulkLedger}
          onCreate={(typed) => setCreating({ kind: "ledger", name: typed, parent: "Sundry Creditors", row: null })}
        />
        <BulkButton shown={shown} disabled={!bulkLedger} onClick={() => setOnShown("ledger", bulkLedger)}>
          Set ledger
        </BulkButton>
        <SelectField
          none="Voucher type…"
          options={voucherTypes}
          aria-label="Voucher type for the ticked rows shown"
          value={bulkType}
          onChange={(e) => setBulkType(e.target.value)}
        />
        <BulkButton shown={shown} disabled={!bulkType} onClick={() => setOnShown("voucherType", bulkType)}>
          Set voucher type
        </BulkButton>
        <UndoButton model={model} onClick={undo} />
        <span className="muted bulk-note" role="status">
          {note}
        </span>
      </div>
      <ReviewGrid
        ref={grid}
        model={model}
        shown={shown}
        ledgerNames={ledgerNamesOf}
        voucherTypeNames={voucherTypesOf}
        filter={filter}
        search={search}
        onForget={forgetFromGrid}
        onCreate={createFromGrid}
      />
      <Failure error={forgetError} />
      <LiveSendPanel
        model={model}
        phase={phase}
        company={companyName}
        checked={checked}
        reply={outcome}
        error={error}
        progress={progress}
        onCheck={() => void run(true)}
        onSend={send}
        onAction={onAction}
        issueContext={[`Company: ${companyName || "(the one in front)"}`, `Bank ledger: ${review.bankLedger}`]}
      />
      {creating && (
        <CreateMasterDialog request={creating} groups={reply.groups} onDone={created} onCancel={() => setCreating(null)} />
      )}
      {confirming && (
        <LedgerPlanDialog
          plan={confirming}
          groups={groups}
          onConfirm={(chosen) => {
            setConfirming(null);
            void run(false, chosen);
          }}
          onCancel={() => setConfirming(null)}
        />
      )}
    </section>
  );
}

function SummaryLine({ model }: { model: ReviewModel }) {
  const summary = useSummary(model.summary, (s) => s);
  return (
    <p className="summary" aria-live="polite">
      <span>{counted(summary.rows, "row")}</span>
      <span>
        <strong>{counted(summary.ticked, "row")}</strong> ticked
      </span>
      <span>Withdrawals {money(summary.withdrawalPaise / 100)}</span>
      <span>Deposits {money(summary.depositPaise / 100)}</span>
      {summary.sent > 0 && <span>{count(summary.sent)} in Tally</span>}
    </p>
  );
}

function ChipCount({ model, filter }: { model: ReviewModel; filter: RowFilter }) {
  return <span className="chip-count">{useSummary(model.summary, (s) => filterCount(filter, s))}</span>;
}

// What a bulk action would change: the ticked rows shown (the search's matches when searching),
// and how many ticked rows it would leave hidden.
function ShownTicked({ shown, model, searching }: { shown: ShownStore; model: ReviewModel; searching: boolean }) {
  const { rows, ticked } = useShown(shown, (s) => s);
  const hidden = useSummary(model.summary, (s) => s.ticked) - ticked;
  const found = searching ? `${rows === 0 ? "Nothing" : count(rows)} found · ` : "";
  return (
    <span className="muted shown-ticked" role="status">
      {found}
      {count(ticked)} ticked{hidden > 0 ? ` · ${count(hidden)} ticked hidden` : ""}
    </span>
  );
}

function BulkButton({ shown, disabled, onClick, children }: { shown: ShownStore; disabled: boolean; onClick: () => void; children: string }) {
  const noneShown = useShown(shown, (s) => s.ticked === 0);
  return (
    <button type="button" disabled={disabled || noneShown} onClick={onClick}>
      {children}
    </button>
  );
}

function UndoButton({ model, onClick }: { model: ReviewModel; onClick: () => void }) {
  const steps = useSyncExternalStore(model.summary.subscribe, () => model.edits);
  return (
    <button type="button" disabled={steps === 0} onClick={onClick} aria-keyshortcuts="Control+Z" title="Takes back the last change (Ctrl+Z)">
      Undo <kbd aria-hidden="true">Ctrl+Z</kbd>
    </button>
  );
}

// Draws again on a tick only when the first row is ticked or the last one unticked.
function LiveSendPanel({ model, ...props }: Omit<SendPanelProps, "nothingTicked" | "nothingLeft"> & { model: ReviewModel }) {
  const nothingTicked = useSummary(model.summary, (s) => s.ticked === 0);
  const nothingLeft = useSummary(model.summary, (s) => s.tickable === 0);
  return <SendPanel {...props} nothingTicked={nothingTicked} nothingLeft={nothingLeft} />;
}
