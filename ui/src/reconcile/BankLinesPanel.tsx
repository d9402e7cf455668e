// The bank lines of the company's books with their bankers' dates: filtered by bank, month,
// state, match, amount and text, with the sums of what is shown. Dates and particulars typed
// into cells (or one date for the ticked lines) collect as changes; "Save n changes" shows
// them and writes them in one go, and each line then shows what TallyPrime holds.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { AgGridReact } from "ag-grid-react";
import {
  ClientSideRowModelModule,
  CellStyleModule,
  ModuleRegistry,
  RowSelectionModule,
  TextEditorModule,
  TooltipModule,
  type ColDef,
  type IRowNode,
} from "ag-grid-community";
import { api, okOrThrow } from "../api/api";
import { amount, count, counted, date as displayDate } from "../format/format";
import { dateColumn, defaultColumn, gridTheme, moneyColumn, textColumn } from "../grid/columns";
import { Failure } from "../widgets/Failure";
import { SelectField } from "../widgets/SelectField";
import { TextField } from "../widgets/TextField";
import { BankDateEditor } from "./BankDateEditor";
import { DateBox } from "./DateBox";
import {
  amountFilter,
  cellEdits,
  dateOnTicked,
  filterLines,
  lineKey,
  monthLabel,
  monthsOf,
  previewOf,
  reconQuery,
  resultsByLine,
  sumsOf,
  withChange,
  type CellChange,
  type MatchState,
  type ReconLine,
  type ReconReply,
} from "./reconModel";
import { checkBankDate } from "./typedDate";

ModuleRegistry.registerModules([ClientSideRowModelModule, CellStyleModule, RowSelectionModule, TextEditorModule, TooltipModule]);

interface GridLine extends ReconLine {
  key: string;
  voucher: string; // type and number
  shownBankDate: string; // the pending date, else TallyPrime's
  shownNarration: string;
  changed: boolean;
  match: string;
  status: string;
}

// True while the window is narrower than `width`: the grid then leaves out its widest columns.
function useNarrowWindow(width: number): boolean {
  const query = `(max-width: ${width}px)`;
  const [narrow, setNarrow] = useState(() => window.matchMedia(query).matches);
  useEffect(() => {
    const list = window.matchMedia(query);
    const changed = () => setNarrow(list.matches);
    list.addEventListener("change", changed);
    return () => list.removeEventListener("change", changed);
  }, [query]);
  return narrow;
}

const MATCH_LABELS: Record<string, string> = { matched: "Matched", ambiguous: "To choose", unmatched: "Not on the statement" };

export function BankLinesPanel({
  matchOf,
  hasMatch,
  generation,
  onSaved,
  onBanks,
}: {
  matchOf: (line: ReconLine) => { state: MatchState; why: string };
  hasMatch: boolean;
  generation: number; // raised when something else wrote to the books
  onSaved: () => void;
  onBanks: (banks: string[]) => void;
}) {
  const [bank, setBank] = useState("");
  const [status, setStatus] = useState("");
  const [search, setSearch] = useState("");
  const [month, setMonth] = useState("");
  const [matchState, setMatchState] = useState<MatchState | "">("");
  const [amountText, setAmountText] = useState("");
  const [reply, setReply] = useState<ReconReply | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState("");
  const [selected, setSelected] = useState<ReconLine[]>([]);
  const [bulkDate, setBulkDate] = useState("");
  const [refused, setRefused] = useState("");
  const [pending, setPending] = useState<Map<string, CellChange>>(new Map());
  const [results, setResults] = useState<Map<string, string>>(new Map());
  const [previewing, setPreviewing] = useState(false);
  const [runId, setRunId] = useState<number | null>(null);
  const latest = useRef(0);
  const narrow = useNarrowWindow(1100);

  const load = useCallback(
    async (refresh = false) => {
      const ask = ++latest.current;
      setLoading(true);
      setError(null);
      try {
        const got = okOrThrow(await api.recon(reconQuery(bank, status, search, refresh)));
        if (ask === latest.current) {
          setReply(got);
          onBanks(got.banks);
        }
      } catch (e) {
        if (ask === latest.current) setError(e);
      } finally {
        if (ask === latest.current) setLoading(false);
      }
    },
    [bank, status, search, onBanks],
  );

  // Filters and searches come from the connector's cache, so asking again is cheap.
  useEffect(() => {
    const timer = setTimeout(() => void load(), 250);
    return () => clearTimeout(timer);
  }, [load, generation]);

  const all = reply?.rows ?? [];
  const months = useMemo(() => monthsOf(all), [all]);
  const amountProblem = amountFilter(amountText) === "invalid";
  const shown = useMemo(
    () => filterLines(all, { month, match: matchState, amount: amountText }, (l) => matchOf(l).state),
    [all, month, matchState, amountText, matchOf],
  );
  const sums = useMemo(() => sumsOf(shown), [shown]);
  const rows = useMemo<GridLine[]>(
    () =>
      shown.map((l) => {
        const key = lineKey(l);
        const change = pending.get(key);
        const m = matchOf(l);
        return {
          ...l,
          key,
          voucher: `${l.voucherType} ${l.voucherNumber}`.trim(),
          shownBankDate: change?.bankDate ?? l.bankersDate,
          shownNarration: change?.narration ?? l.narration,
          changed: Boolean(change),
          match: m.state ? `${MATCH_LABELS[m.state]}: ${m.why}` : "",
          status: results.get(key) ?? (change ? "Not saved yet" : l.editable ? "" : l.locked || "Cannot be edited"),
        };
      }),
    [shown, pending, results, matchOf],
  );

  const change = (line: ReconLine, c: CellChange) => {
    setPending((p) => withChange(p, line, c));
    setResults((r) => {
      const out = new Map(r);
      out.delete(lineKey(line));
      return out;
    });
  };

  const ticked = selected.filter((l) => l.editable);
  const bulkCheck = checkBankDate(bulkDate, ticked.reduce((latestDate, l) => (l.date > latestDate ? l.date : latestDate), ""));
  const putDateOnTicked = () => {
    const done = dateOnTicked(pending, ticked, bulkDate);
    setPending(done.pending);
    setRefused(done.refused.length ? `${counted(done.refused.length, "line")} kept: ${done.refused[0].reason}` : "");
  };

  const preview = useMemo(() => previewOf(all, pending), [all, pending]);
  const save = async () => {
    const edits = cellEdits(all, pending);
    if (!edits.length) return;
    setSaving(true);
    setMessage("");
    setError(null);
    try {
      const answer = await api.setBankDates(edits);
      if (answer.kind === "ok") {
        const done = answer.body;
        setMessage(done.message ?? "");
        setResults(resultsByLine(done.results));
        setRunId(done.runId ?? null);
      } else {
        // A refused save still says what became of each line.
        if (answer.kind === "refused" && answer.body?.results) setResults(resultsByLine(answer.body.results));
        setError(answer.failure);
      }
    } finally {
      setSaving(false);
      setPreviewing(false);
      setPending(new Map());
      await load();
      onSaved();
    }
  };

  const undo = async () => {
    if (runId === null) return;
    setSaving(true);
    setError(null);
    try {
      const done = okOrThrow(await api.undoBankDates(runId));
      setMessage(`Undone: ${done.message ?? ""}`);
      setResults(resultsByLine(done.results));
      setRunId(null);
    } catch (e) {
      setError(e);
    } finally {
      setSaving(false);
      await load();
      onSaved();
    }
  };

  const columns = useMemo(
    (): ColDef<GridLine>[] => [
      { ...dateColumn<GridLine>("date", "Date"), width: 100 },
      { field: "voucher", headerName: "Voucher", width: 128, tooltipField: "voucher", hide: narrow },
      {
        ...textColumn<GridLine>("shownNarration", "Particulars", 2, 140),
        editable: (p) => Boolean(p.data?.editable),
        cellClassRules: { "cell-editable": (p) => Boolean(p.data?.editable) },
        valueSetter: (p) => {
          if (p.data) change(p.data, { narration: String(p.newValue ?? "") });
          return false;
        },
      },
      { ...textColumn<GridLine>("party", "Ledger", 1, 110), hide: narrow },
      { field: "bank", headerName: "Bank", width: 130, tooltipField: "bank", hide: narrow || Boolean(bank) },
      { ...moneyColumn<GridLine>("withdrawal", "Withdrawal"), width: narrow ? 112 : 132 },
      { ...moneyColumn<GridLine>("deposit", "Deposit"), width: narrow ? 108 : 124 },
      {
        field: "shownBankDate",
        headerName: "Bankers' date",
        width: 128,
        valueFormatter: (p) => displayDate(p.value as string),
        editable: (p) => Boolean(p.data?.editable),
        cellEditor: BankDateEditor,
        cellEditorPopup: true,
        cellClassRules: {
          "cell-editable": (p) => Boolean(p.data?.editable),
          "cell-date": () => true,
          "cell-pending": (p) => Boolean(p.data?.changed),
        },
        valueSetter: (p) => {
          if (p.data && typeof p.newValue === "string") change(p.data, { bankDate: p.newValue });
          return false;
        },
      },
      { field: "match", headerName: "Statement", width: 120, tooltipField: "match", hide: !hasMatch },
      {
        field: "status",
        headerName: "Status",
        flex: 1,
        minWidth: 96,
        tooltipField: "status",
        cellClassRules: {
          "status-new": (p) => p.value === "Saved",
          "status-invalid": (p) => Boolean(p.value && p.value !== "Saved" && p.value !== "Not saved yet"),
          "status-pending": (p) => p.value === "Not saved yet",
        },
      },
    ],
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [hasMatch, narrow, bank],
  );

  return (
    <section className="card review" aria-labelledby="lines-h">
      <div className="review-head">
        <h3 id="lines-h">Bank lines{reply?.company ? ` — ${reply.company}` : ""}</h3>
        {reply && (
          <p className="summary" aria-live="polite">
            <span>{counted(reply.total, "bank line")}</span>
            <span>Reconciled {count(reply.reconciled)}</span>
            <span>Not reconciled {count(reply.unreconciled)}</span>
            {reply.total > reply.editable && <span>Cannot be edited {count(reply.total - reply.editable)}</span>}
          </p>
        )}
      </div>
      <div className="toolbar recon-filters">
        <SelectField label="Bank" none="All banks" options={reply?.banks ?? []} aria-label="Bank" value={bank} onChange={(e) => setBank(e.target.value)} />
        <SelectField
          label="Month"
          none="All months"
          options={months}
          text={monthLabel}
          aria-label="Month"
          value={month}
          onChange={(e) => setMonth(e.target.value)}
        />
        <label>
          <span className="field-label">Show</span>
          <select aria-label="Show" value={status} onChange={(e) => setStatus(e.target.value)}>
            <option value="">All lines</option>
            <option value="unreconciled">Not reconciled</option>
            <option value="reconciled">Reconciled</option>
          </select>
        </label>
        {hasMatch && (
          <label>
            <span className="field-label">Statement</span>
            <select aria-label="Statement" value={matchState} onChange={(e) => setMatchState(e.target.value as MatchState | "")}>
              <option value="">Any</option>
              <option value="matched">Matched</option>
              <option value="ambiguous">To choose</option>
              <option value="unmatched">Not on the statement</option>
            </select>
          </label>
        )}
        <TextField
          label="Amount"
          className="amount-filter"
          aria-label="Amount"
          placeholder="5000, 1000-5000, >5000"
          aria-invalid={amountProblem}
          value={amountText}
          onChange={(e) => setAmountText(e.target.value)}
        />
        <TextField label="Find" type="search" className="search" aria-label="Find in bank lines" value={search} onChange={(e) => setSearch(e.target.value)} />
      </div>
      <div className="sums-row">
        <p className="summary shown-sums" role="group" aria-label="Lines shown">
          <span>{counted(shown.length, "line")} shown</span>
          <span>Withdrawals ₹{amount(sums.withdrawals)}</span>
          <span>Deposits ₹{amount(sums.deposits)}</span>
          {amountProblem && <span className="bad-text">Amount: type 5000, 1000-5000, &gt;5000 or &lt;500</span>}
        </p>
        <button type="button" disabled={loading} onClick={() => void load(true)}>
          Read again from Tally
        </button>
      </div>
      <div className="toolbar save-bar" role="group" aria-label="Changes">
        <DateBox label="Bankers' date for the ticked lines" value={bulkDate} onChange={setBulkDate} check={bulkCheck} />
        <button type="button" disabled={!ticked.length || !bulkCheck.ok || !bulkDate.trim()} onClick={putDateOnTicked}>
          Put on {counted(ticked.length, "ticked line")}
        </button>
        <span className="spacer" />
        <button type="button" disabled={saving || !pending.size} onClick={() => setPending(new Map())}>
          Discard changes
        </button>
        <button type="button" className="primary" disabled={saving || !pending.size} onClick={() => setPreviewing(true)}>
          Save {counted(pending.size, "change")}
        </button>
      </div>
      {refused && <p className="warn-text">{refused}</p>}
      {reply?.truncated && <p className="warn-text">Showing the first {count(reply.rows.length)} of {count(reply.matched)} lines: narrow the search.</p>}
      {message && (
        <div className="outcome outcome-row">
          <p role="status">{message}</p>
          {runId !== null && (
            <button type="button" disabled={saving} onClick={() => void undo()}>
              Undo this save
            </button>
          )}
        </div>
      )}
      <Failure error={error} onRetry={() => void load()} />
      <div className="grid-wrap" role="region" aria-label="Bank lines">
        <AgGridReact<GridLine>
          theme={gridTheme}
          rowData={rows}
          columnDefs={columns}
          defaultColDef={defaultColumn}
          getRowId={(p) => p.data.key}
          rowSelection={{
            mode: "multiRow",
            checkboxes: true,
            headerCheckbox: true,
            selectAll: "filtered",
            enableClickSelection: false,
            isRowSelectable: (node: IRowNode<GridLine>) => Boolean(node.data?.editable),
          }}
          selectionColumnDef={{ width: 44, pinned: "left", sortable: false, resizable: false }}
          onSelectionChanged={(e) => setSelected(e.api.getSelectedRows())}
          stopEditingWhenCellsLoseFocus
          tooltipShowDelay={400}
          animateRows={false}
          overlayNoRowsTemplate={loading ? "Reading the bank lines from Tally…" : "No bank lines match."}
        />
      </div>
      {previewing && (
        <div className="modal-backdrop">
          <div className="modal save-preview" role="dialog" aria-modal="true" aria-labelledby="save-h">
            <h2 id="save-h">Save {counted(pending.size, "change")} to Tally</h2>
            <p className="muted">Each voucher is read back from Tally afterwards; every line then shows what Tally holds.</p>
            <table className="preview-table">
              <thead>
                <tr>
                  <th>Date</th>
                  <th>Particulars</th>
                  <th>Change</th>
                  <th>From</th>
                  <th>To</th>
                </tr>
              </thead>
              <tbody>
                {preview.slice(0, 200).map((p) => (
                  <tr key={p.key + p.field}>
                    <td>{displayDate(p.date)}</td>
                    <td className="preview-text">{p.narration}</td>
                    <td>{p.field}</td>
                    <td>{p.field === "Bankers' date" ? displayDate(p.from) || "—" : p.from}</td>
                    <td>{p.field === "Bankers' date" ? displayDate(p.to) || "cleared" : p.to}</td>
                  </tr>
                ))}
              </tbody>
            </table>
            {preview.length > 200 && <p className="muted">and {count(preview.length - 200)} more</p>}
            <div className="modal-actions">
              <button type="button" disabled={saving} onClick={() => setPreviewing(false)}>
                Keep editing
              </button>
              <button type="button" className="primary" disabled={saving} onClick={() => void save()}>
                {saving ? "Saving…" : `Save ${counted(pending.size, "change")}`}
              </button>
            </div>
          </div>
        </div>
      )}
    </section>
  );
}
