// Bank reconciliation: every bank line of the company's books with its bankers' date. The
// user filters and searches, types a bankers' date or particulars into a cell, or sets one
// date for the ticked lines; every change is read back from TallyPrime and each line shows
// what TallyPrime really stored.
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
  type GridApi,
  type IRowNode,
} from "ag-grid-community";
import { api } from "../api/api";
import { count } from "../format/format";
import { dateColumn, gridTheme, moneyColumn, resultColumn, textColumn } from "../grid/columns";
import { Failure } from "../widgets/Failure";
import {
  bankDateEdits,
  cellEdits,
  lineKey,
  reconQuery,
  resultsByLine,
  type CellChange,
  type ReconEdit,
  type ReconLine,
  type ReconReply,
  type ReconResult,
} from "./reconModel";

ModuleRegistry.registerModules([ClientSideRowModelModule, CellStyleModule, RowSelectionModule, TextEditorModule, TooltipModule]);

interface SetReply {
  ok: boolean;
  applied: number;
  requested: number;
  results: ReconResult[];
  message?: string;
  error?: string;
}

interface GridLine extends ReconLine {
  key: string;
  result: string;
}

export function ReconcileScreen() {
  const [bank, setBank] = useState("");
  const [status, setStatus] = useState("");
  const [search, setSearch] = useState("");
  const [reply, setReply] = useState<ReconReply | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState("");
  const [selected, setSelected] = useState<GridLine[]>([]);
  const [bankDate, setBankDate] = useState("");
  const [results, setResults] = useState<Map<string, string>>(new Map());
  const changes = useRef(new Map<string, CellChange>());
  const [changed, setChanged] = useState(0);
  const apiRef = useRef<GridApi<GridLine> | null>(null);

  const load = useCallback(async (refresh = false) => {
    setLoading(true);
    setError(null);
    try {
      setReply(await api.get<ReconReply>(reconQuery(bank, status, search, refresh)));
    } catch (e) {
      setError(e);
    } finally {
      setLoading(false);
    }
  }, [bank, status, search]);

  // Filters and searches come from the connector's cache, so asking again is cheap.
  useEffect(() => {
    const timer = setTimeout(() => void load(), 250);
    return () => clearTimeout(timer);
  }, [load]);

  const rows = useMemo<GridLine[]>(
    () => (reply?.rows ?? []).map((l) => ({ ...l, key: lineKey(l), result: results.get(lineKey(l)) ?? "" })),
    [reply, results],
  );

  const save = async (edits: ReconEdit[]) => {
    if (!edits.length) return;
    setSaving(true);
    setMessage("");
    setError(null);
    try {
      const done = await api.post<SetReply>("/api/tally/recon/set", { edits });
      setMessage(done.message ?? "");
      setResults(resultsByLine(done.results));
    } catch (e) {
      const body = (e as { body?: unknown }).body as SetReply | null;
      if (body?.results) setResults(resultsByLine(body.results));
      setError(e);
    } finally {
      setSaving(false);
      changes.current.clear();
      setChanged(0);
      await load();
    }
  };

  const columns = useMemo<ColDef<GridLine>[]>(
    () => [
      dateColumn<GridLine>("date", "Date"),
      { field: "voucherType", headerName: "Type", width: 110 },
      { field: "voucherNumber", headerName: "No.", width: 72, cellClass: "cell-money" },
      {
        ...textColumn<GridLine>("narration", "Particulars", 2, 200),
        editable: (p) => Boolean(p.data?.editable),
        cellClassRules: { "cell-editable": (p) => Boolean(p.data?.editable) },
      },
      textColumn<GridLine>("party", "Ledger", 1, 140),
      { field: "bank", headerName: "Bank", width: 170 },
      moneyColumn<GridLine>("withdrawal", "Withdrawal"),
      moneyColumn<GridLine>("deposit", "Deposit"),
      {
        field: "bankDateDisplay",
        headerName: "Bankers' date",
        width: 132,
        editable: (p) => Boolean(p.data?.editable),
        cellClassRules: { "cell-editable": (p) => Boolean(p.data?.editable), "cell-date": () => true },
      },
      resultColumn<GridLine>("result", "Saved"),
    ],
    [],
  );

  const ticked = selected.filter((l) => l.editable);
  return (
    <div className="recon-screen">
      <section className="card review" aria-labelledby="recon-h">
        <div className="review-head">
          <h2 id="recon-h">Bank reconciliation{reply?.company ? ` — ${reply.company}` : ""}</h2>
          {reply && (
            <p className="summary" aria-live="polite">
              <span>{count(reply.total)} bank lines</span>
              <span>Reconciled {count(reply.reconciled)}</span>
              <span>Not reconciled {count(reply.unreconciled)}</span>
              <span>Editable {count(reply.editable)}</span>
            </p>
          )}
        </div>
        <div className="toolbar">
          <label>
            <span className="field-label">Bank</span>
            <select aria-label="Bank" value={bank} onChange={(e) => setBank(e.target.value)}>
              <option value="">All banks</option>
              {(reply?.banks ?? []).map((b) => (
                <option key={b}>{b}</option>
              ))}
            </select>
          </label>
          <label>
            <span className="field-label">Show</span>
            <select aria-label="Show" value={status} onChange={(e) => setStatus(e.target.value)}>
              <option value="">All lines</option>
              <option value="unreconciled">Not reconciled</option>
              <option value="reconciled">Reconciled</option>
            </select>
          </label>
          <label>
            <span className="field-label">Find</span>
            <input type="search" className="search" aria-label="Find in bank lines" value={search} onChange={(e) => setSearch(e.target.value)} />
          </label>
          <button type="button" disabled={loading} onClick={() => void load(true)}>
            Read again from Tally
          </button>
          <div className="bulk" role="group" aria-label="Selected lines">
            <label>
              <span className="field-label">Bankers' date for the ticked lines</span>
              <input type="text" aria-label="Bankers' date for the ticked lines" placeholder="DD-MM-YYYY" value={bankDate} onChange={(e) => setBankDate(e.target.value)} />
            </label>
            <button type="button" className="primary" disabled={saving || !ticked.length || !bankDate.trim()} onClick={() => void save(bankDateEdits(ticked, bankDate))}>
              Set date on {count(ticked.length)} line(s)
            </button>
            <button type="button" disabled={saving || !ticked.length} onClick={() => void save(bankDateEdits(ticked, ""))}>
              Clear date
            </button>
            <button type="button" disabled={saving || !changed} onClick={() => void save(cellEdits(reply?.rows ?? [], changes.current))}>
              Save {count(changed)} change(s)
            </button>
          </div>
        </div>
        {reply?.truncated && <p className="warn-text">Showing the first {count(reply.rows.length)} of {count(reply.matched)} lines: narrow the search.</p>}
        {message && (
          <p className="outcome" role="status">
            {message}
          </p>
        )}
        <Failure error={error} onRetry={() => void load()} />
        <div className="grid-wrap" role="region" aria-label="Bank lines">
          <AgGridReact<GridLine>
            theme={gridTheme}
            rowData={rows}
            columnDefs={columns}
            defaultColDef={{ sortable: true, resizable: true, suppressHeaderMenuButton: true }}
            getRowId={(p) => p.data.key}
            rowSelection={{
              mode: "multiRow",
              checkboxes: true,
              headerCheckbox: true,
              selectAll: "filtered",
              enableClickSelection: false,
              isRowSelectable: (node: IRowNode<GridLine>) => Boolean(node.data?.editable),
            }}
            selectionColumnDef={{ width: 52, pinned: "left", sortable: false, resizable: false }}
            onGridReady={(e) => (apiRef.current = e.api)}
            onSelectionChanged={(e) => setSelected(e.api.getSelectedRows())}
            onCellValueChanged={(e) => {
              if (!e.data) return;
              const change = changes.current.get(e.data.key) ?? {};
              if (e.colDef.field === "bankDateDisplay") change.bankDate = String(e.newValue ?? "");
              if (e.colDef.field === "narration") change.narration = String(e.newValue ?? "");
              changes.current.set(e.data.key, change);
              setChanged(changes.current.size);
            }}
            stopEditingWhenCellsLoseFocus
            tooltipShowDelay={400}
            animateRows={false}
            overlayNoRowsTemplate={loading ? "Reading the bank lines from Tally…" : "No bank lines match."}
          />
        </div>
      </section>
    </div>
  );
}
