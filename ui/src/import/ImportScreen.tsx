// The main road: choose the company, load a statement, choose its bank ledger, review the rows,
// Check, Send.
import { useCallback, useEffect, useMemo, useRef, useState, type DragEvent } from "react";
import { api, ApiError } from "../api/api";
import type { ImportReply, IssueAction, LedgersReply, LessonKey, PrepareReply, Progress, SmartData } from "../api/types";
import { targetCompany, useBridge } from "../app/bridgeState";
import { counted, money } from "../format/format";
import { ChoiceInput } from "../widgets/ChoiceInput";
import { Failure } from "../widgets/Failure";
import { CompanyPicker } from "./CompanyPicker";
import { CreateMasterDialog, proposedGroup, type CreateRequest } from "./CreateMasterDialog";
import { LearnedList } from "./LearnedList";
import { ReviewGrid, type ReviewGridHandle } from "./ReviewGrid";
import {
  applyAction,
  SEND_WITHOUT_DAYBOOK_CHECK,
  bankLedgers,
  buildRows,
  FILTERS,
  filterCount,
  forgetLesson,
  importBody,
  prepareBody,
  setLedgerOfTicked,
  summarize,
  type GridRow,
  type RowFilter,
} from "./rowModel";
import { SendPanel, type Phase, type SendPanelProps } from "./SendPanel";
import { SummaryStore, useSummary } from "./summaryStore";
import { onStatementOffered } from "../app/statementOffer";
import { readStatementFile, StatementFileError } from "./statementFile";

const PROGRESS_MS = 300;

/** Takes a lesson back: the connector forgets it for `company` ("" for the import's company). */
async function forgetOnConnector(company: string, lesson: LessonKey) {
  await api.post("/api/learned/forget", { company, lessons: [{ core: lesson.core, isDebit: lesson.isDebit }] });
}

interface Statement {
  smartData: SmartData;
  source: string; // the file's name, or "the sample statement"
}

interface Review {
  reply: PrepareReply;
  rows: GridRow[];
  bankLedger: string;
  statement: Statement;
}

export function ImportScreen() {
  const { state, refresh } = useBridge();
  const company = targetCompany(state?.tally);
  const [statement, setStatement] = useState<Statement | null>(null);
  const [ledgers, setLedgers] = useState<LedgersReply | null>(null);
  const [ledgersError, setLedgersError] = useState<unknown>(null);
  const [bankLedger, setBankLedger] = useState("");
  const [review, setReview] = useState<Review | null>(null);
  const [preparing, setPreparing] = useState(false);
  const [prepareError, setPrepareError] = useState<unknown>(null);
  const [learnedVersion, setLearnedVersion] = useState(0);
  const lessonsChanged = useCallback(() => setLearnedVersion((v) => v + 1), []);
  const [forgottenInList, setForgottenInList] = useState<LessonKey | null>(null);

  const loadLedgers = useCallback(async () => {
    try {
      const reply = await api.get<LedgersReply>("/api/tally/ledgers");
      setLedgers(reply);
      setLedgersError(null);
      const banks = bankLedgers(reply.ledgers);
      setBankLedger((current) => (current && reply.ledgers.some((l) => l.name === current) ? current : banks.length === 1 ? banks[0].name : ""));
    } catch (e) {
      setLedgersError(e);
    }
  }, []);

  // A statement converted or re-opened on the conversions screen.
  useEffect(
    () =>
      onStatementOffered((s) => {
        setStatement(s);
        setReview(null);
      }),
    [],
  );

  const reachable = state?.tally.reachable ?? false;
  useEffect(() => {
    void loadLedgers();
  }, [loadLedgers, reachable]);

  const prepare = async () => {
    if (!statement || !bankLedger) return;
    setPreparing(true);
    setPrepareError(null);
    try {
      const choice = { smartData: statement.smartData, bankLedger };
      const reply = await api.post<PrepareReply>("/api/prepare", prepareBody(choice));
      performance.mark("ov-prepare-answer");
      setReview({ reply, rows: buildRows(reply.rows, statement.smartData), bankLedger, statement });
    } catch (e) {
      setPrepareError(e);
    } finally {
      setPreparing(false);
      void refresh();
    }
  };

  const companyChanged = () => {
    setReview(null);
    setLedgers(null);
    setBankLedger("");
    void loadLedgers();
  };

  return (
    <div className="import-screen">
      <div className="steps">
        <CompanyPicker onChanged={companyChanged} />
        <StatementStep statement={statement} onLoaded={(s) => { setStatement(s); setReview(null); }} />
        <section className="card step" aria-labelledby="bank-h">
          <h2 id="bank-h">
            <span className="step-no">3</span> Bank ledger
          </h2>
          <BankLedgerPicker ledgers={ledgers} value={bankLedger} onChange={(v) => { setBankLedger(v); setReview(null); }} />
          <Failure error={ledgersError} onRetry={() => void loadLedgers()} />
          <button type="button" className="primary wide" disabled={!statement || !bankLedger || preparing} onClick={() => void prepare()}>
            {preparing ? "Reading the statement…" : "Review the rows"}
          </button>
          {!statement && <p className="muted hint">Load a statement first.</p>}
          {statement && !bankLedger && <p className="muted hint">Choose the bank account this statement belongs to.</p>}
          <Failure error={prepareError} />
        </section>
      </div>
      {review && (
        <ReviewSection
          key={review.reply.rows.length + review.bankLedger + review.statement.source}
          review={review}
          company={company}
          onLessonsChanged={lessonsChanged}
          forgottenInList={forgottenInList}
        />
      )}
      {!review && <EmptyReview />}
      <LearnedList
        company={company}
        version={learnedVersion}
        onForget={async (lesson) => {
          await forgetOnConnector(company, lesson);
          setForgottenInList(lesson);
        }}
      />
    </div>
  );
}

function EmptyReview() {
  return (
    <section className="card empty-review">
      <h2>Review and send</h2>
      <p className="muted">
        The statement's rows appear here with a ledger and a voucher type proposed for each. Rows already in Tally are set aside, so nothing is
        sent twice.
      </p>
    </section>
  );
}

function StatementStep({ statement, onLoaded }: { statement: Statement | null; onLoaded: (s: Statement) => void }) {
  const [error, setError] = useState<unknown>(null);
  const [over, setOver] = useState(false);
  const [demo, setDemo] = useState<SmartData | null>(null);
  const fileRef = useRef<HTMLInputElement>(null);

  // The demo serves a sample statement; a real connector has no such route.
  useEffect(() => {
    let live = true;
    api
      .get<SmartData>("/api/demo/statement")
      .then((d) => live && setDemo(d))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);

  const load = async (file: File | undefined) => {
    if (!file) return;
    try {
      onLoaded({ smartData: await readStatementFile(file), source: file.name });
      setError(null);
    } catch (e) {
      setError(e instanceof StatementFileError ? e : new Error(`The file could not be read: ${e instanceof Error ? e.message : e}`));
    }
  };

  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setOver(false);
    void load(e.dataTransfer.files[0]);
  };

  return (
    <section
      className={`card step drop ${over ? "drop-over" : ""}`}
      aria-labelledby="statement-h"
      onDragOver={(e) => {
        e.preventDefault();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={onDrop}
    >
      <h2 id="statement-h">
        <span className="step-no">2</span> Statement
      </h2>
      {statement ? (
        <p className="loaded">
          <strong>{statement.source}</strong>
          <span className="muted"> · {counted(statement.smartData.rows.length, "row")}</span>
        </p>
      ) : (
        <p className="muted">Drop a Smart Data file (.json) from the Ordovan service here, or choose it.</p>
      )}
      <div className="row-buttons">
        <button type="button" onClick={() => fileRef.current?.click()}>
          {statement ? "Choose another file…" : "Choose a file…"}
        </button>
        {demo && (
          <button type="button" onClick={() => onLoaded({ smartData: demo, source: "The sample statement" })}>
            Use the sample statement
          </button>
        )}
      </div>
      <input
        ref={fileRef}
        type="file"
        accept=".json,application/json"
        aria-label="Statement file"
        hidden
        onChange={(e) => {
          void load(e.target.files?.[0]);
          e.target.value = "";
        }}
      />
      <Failure error={error} />
    </section>
  );
}

function BankLedgerPicker({ ledgers, value, onChange }: { ledgers: LedgersReply | null; value: string; onChange: (v: string) => void }) {
  const [all, setAll] = useState(false);
  const banks = useMemo(() => bankLedgers(ledgers?.ledgers ?? []), [ledgers]);
  const others = useMemo(
    () => (ledgers?.ledgers ?? []).filter((l) => !banks.includes(l)).sort((a, b) => a.name.localeCompare(b.name)),
    [ledgers, banks],
  );
  if (!ledgers) return <p className="muted">Reading the company's ledgers…</p>;
  if (ledgers.ledgers.length === 0)
    return (
      <>
        <label className="field-label" htmlFor="bank-text">
          Bank ledger (as named in Tally)
        </label>
        <input id="bank-text" type="text" value={value} onChange={(e) => onChange(e.target.value)} />
      </>
    );
  return (
    <>
      <label className="field-label" htmlFor="bank-select">
        The statement is of the bank ledger
      </label>
      <select id="bank-select" value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">Choose…</option>
        {banks.map((l) => (
          <option key={l.name} value={l.name}>
            {l.name} ({l.parent})
          </option>
        ))}
        {(all || (value && !banks.some((l) => l.name === value))) && (
          <optgroup label="Other ledgers">
            {others.map((l) => (
              <option key={l.name} value={l.name}>
                {l.name} ({l.parent})
              </option>
            ))}
          </optgroup>
        )}
      </select>
      <label className="check">
        <input type="checkbox" checked={all} onChange={(e) => setAll(e.target.checked)} /> Show every ledger
      </label>
    </>
  );
}

interface ReviewSectionProps {
  review: Review;
  company: string;
  onLessonsChanged: () => void;
  forgottenInList: LessonKey | null; // the lesson last forgotten from the list
}

function ReviewSection({ review, company, onLessonsChanged, forgottenInList }: ReviewSectionProps) {
  const { refresh } = useBridge();
  const { reply, rows } = review;
  const grid = useRef<ReviewGridHandle>(null);
  const [filter, setFilter] = useState<RowFilter>("all");
  const [searchText, setSearchText] = useState("");
  const [search, setSearch] = useState("");
  const [bulkLedger, setBulkLedger] = useState("");
  const [bulkNote, setBulkNote] = useState("");
  const [ledgerNames, setLedgerNames] = useState(() => reply.ledgers.map((l) => l.name).sort((a, b) => a.localeCompare(b)));
  const [voucherTypes, setVoucherTypes] = useState(() => [...reply.voucherTypes]);
  const [creating, setCreating] = useState<(CreateRequest & { row: GridRow | null }) | null>(null);
  const [phase, setPhase] = useState<Phase>("idle");
  const [checked, setChecked] = useState(false);
  const [outcome, setOutcome] = useState<ImportReply | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [progress, setProgress] = useState<Progress | null>(null);
  const searchRef = useRef<HTMLInputElement>(null);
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
        parent: kind === "ledger" ? proposedGroup(row.direction, groups) : row.direction === "credit" ? "Receipt" : "Payment",
        row,
      }),
    [groups],
  );

  // The summary is counted once here and kept current by the grid, tick by tick; a tick draws
  // only the parts that show its counts.
  const summary = useMemo(() => new SummaryStore(summarize(rows)), [rows]);
  const hasBalance = useMemo(() => rows.some((r) => r.balance !== ""), [rows]);

  // The search waits for a pause in the typing, but never past the moment the user moves on:
  // Enter or leaving the box applies it at once, so the row they then click or edit is one of
  // its rows, and no search landing later ends their edit.
  useEffect(() => {
    const t = window.setTimeout(() => setSearch(searchText), 150);
    return () => window.clearTimeout(t);
  }, [searchText]);
  const searchNow = () => {
    grid.current?.search(searchText);
    setSearch(searchText);
  };

  useEffect(() => grid.current?.applyFilter(), [filter]);

  // Ctrl+F finds in the statement rather than in the page.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "f") {
        e.preventDefault();
        searchRef.current?.focus();
        searchRef.current?.select();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const onAction = (action: IssueAction) => {
    if (action.type === SEND_WITHOUT_DAYBOOK_CHECK) return void run(false, true);
    if (applyAction(rows, action) > 0) {
      grid.current?.applyFilter();
      grid.current?.refreshTicks();
    }
  };

  const run = async (dryRun: boolean, withoutDayBookCheck = false) => {
    setPhase(dryRun ? "checking" : "sending");
    setError(null);
    setOutcome(null);
    setProgress(null);
    let polling = !dryRun;
    const poll = async () => {
      while (polling) {
        try {
          const p = await api.get<Progress>("/api/import/progress");
          if (polling) setProgress(p);
        } catch {
          // the send's own answer reports a lost connection
        }
        await new Promise((r) => window.setTimeout(r, PROGRESS_MS));
      }
    };
    void poll();
    try {
      const body = importBody({ smartData: review.statement.smartData, bankLedger: review.bankLedger }, rows, dryRun, withoutDayBookCheck);
      setOutcome(await api.post<ImportReply>("/api/import", body));
    } catch (e) {
      // A blocked or failed import still answers with its issues: show them as the outcome.
      if (e instanceof ApiError && e.kind === "refused" && e.body && typeof e.body === "object") setOutcome(e.body as ImportReply);
      else setError(e);
    } finally {
      polling = false;
      setChecked(true);
      setPhase("idle");
      if (!dryRun) onLessonsChanged();
      void refresh();
    }
  };

  // A lesson forgotten from the list leaves the rows it proposed for with the rules' proposal.
  useEffect(() => {
    if (forgottenInList && forgetLesson(rows, forgottenInList) > 0) {
      grid.current?.refreshCells();
      summary.changed();
    }
  }, [forgottenInList, rows, summary]);

  const [forgetError, setForgetError] = useState<unknown>(null);
  const forgetRow = async (row: GridRow) => {
    if (!row.lesson) return;
    const lesson = row.lesson;
    try {
      await forgetOnConnector(company || reply.company || "", lesson);
      setForgetError(null);
      forgetLesson(rows, lesson);
      grid.current?.refreshCells();
      summary.changed();
      onLessonsChanged();
    } catch (e) {
      setForgetError(e);
    }
  };
  // The grid keeps its props stable, so it is handed one callback that reaches the latest.
  const forgetRef = useRef(forgetRow);
  forgetRef.current = forgetRow;
  const forgetFromGrid = useCallback((row: GridRow) => void forgetRef.current(row), []);

  const created = (name: string) => {
    if (!creating) return;
    if (creating.kind === "ledger") setLedgerNames((names) => (names.includes(name) ? names : [...names, name].sort((a, b) => a.localeCompare(b))));
    else setVoucherTypes((names) => (names.includes(name) ? names : [...names, name]));
    if (creating.row) {
      if (creating.kind === "ledger") creating.row.ledger = name;
      else creating.row.voucherType = name;
      grid.current?.refreshCells();
    } else if (creating.kind === "ledger") setBulkLedger(name);
    setCreating(null);
  };

  const setLedgerForTicked = () => {
    const n = setLedgerOfTicked(rows, bulkLedger);
    grid.current?.refreshCells();
    setBulkNote(n ? `Ledger set on ${counted(n, "row")}.` : "The ticked rows already have this ledger.");
  };

  return (
    <section className="card review" aria-labelledby="review-h">
      <div className="review-head">
        <h2 id="review-h">Review {review.statement.source.toLowerCase() === "the sample statement" ? "the sample statement" : review.statement.source}</h2>
        <SummaryLine store={summary} />
      </div>
      {!reply.dedupeChecked && reply.dedupeNote && <p className="warn-text">{reply.dedupeNote}</p>}
      {reply.dedupeChecked && reply.dedupeNote && <p className="muted">{reply.dedupeNote}</p>}
      <div className="toolbar">
        <div className="filters" role="group" aria-label="Show">
          {FILTERS.map((f) => (
            <button key={f.id} type="button" aria-pressed={filter === f.id} className="chip" onClick={() => setFilter(f.id)}>
              {f.label} <ChipCount store={summary} filter={f.id} />
            </button>
          ))}
        </div>
        <input
          ref={searchRef}
          type="search"
          className="search"
          placeholder="Find in rows (Ctrl+F)"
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
        <div className="bulk">
          <ChoiceInput
            label="Ledger for ticked rows"
            placeholder="Ledger for ticked rows…"
            options={ledgerNames}
            initial={bulkLedger}
            key={bulkLedger}
            createLabel="+ Create new ledger…"
            onChoose={setBulkLedger}
            onCreate={(typed) => setCreating({ kind: "ledger", name: typed, parent: proposedGroup("debit", reply.groups), row: null })}
          />
          <BulkLedgerButton store={summary} ledger={bulkLedger} onClick={setLedgerForTicked} />
          <span className="muted" role="status">
            {bulkNote}
          </span>
        </div>
      </div>
      <ReviewGrid
        ref={grid}
        rows={rows}
        summary={summary.live}
        hasBalance={hasBalance}
        ledgerNames={ledgerNamesOf}
        voucherTypeNames={voucherTypesOf}
        filter={filter}
        search={search}
        onTicksChanged={summary.changed}
        onForget={forgetFromGrid}
        onCreate={createFromGrid}
      />
      <Failure error={forgetError} />
      <LiveSendPanel
        store={summary}
        phase={phase}
        company={company || reply.company || ""}
        checked={checked}
        reply={outcome}
        error={error}
        progress={progress}
        onCheck={() => void run(true)}
        onSend={() => void run(false)}
        onAction={onAction}
        issueContext={[`Company: ${company || reply.company || "(the one in front)"}`, `Bank ledger: ${review.bankLedger}`]}
      />
      {creating && (
        <CreateMasterDialog request={creating} groups={reply.groups} onDone={created} onCancel={() => setCreating(null)} />
      )}
    </section>
  );
}

function SummaryLine({ store }: { store: SummaryStore }) {
  const summary = useSummary(store, (s) => s);
  return (
    <p className="summary" aria-live="polite">
      <span>{counted(summary.rows, "row")}</span>
      <span>
        <strong>{counted(summary.ticked, "row")}</strong> ticked
      </span>
      <span>Withdrawals {money(summary.withdrawalPaise / 100)}</span>
      <span>Deposits {money(summary.depositPaise / 100)}</span>
    </p>
  );
}

function ChipCount({ store, filter }: { store: SummaryStore; filter: RowFilter }) {
  return <span className="chip-count">{useSummary(store, (s) => filterCount(filter, s))}</span>;
}

function BulkLedgerButton({ store, ledger, onClick }: { store: SummaryStore; ledger: string; onClick: () => void }) {
  const noneTicked = useSummary(store, (s) => s.ticked === 0);
  return (
    <button type="button" disabled={!ledger || noneTicked} onClick={onClick}>
      Set ledger for ticked rows
    </button>
  );
}

// Draws again on a tick only when the first row is ticked or the last one unticked.
function LiveSendPanel({ store, ...props }: Omit<SendPanelProps, "nothingTicked"> & { store: SummaryStore }) {
  return <SendPanel {...props} nothingTicked={useSummary(store, (s) => s.ticked === 0)} />;
}
