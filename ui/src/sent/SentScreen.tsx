// "Sent by the connector": the vouchers this connector created, by the import they came in,
// read again whenever the screen comes into view, a job ends or the user asks. A search and
// filters find the vouchers to edit; the ticked ones can have text in their particulars
// replaced, their ledger, voucher type or date changed after a preview of each one before and
// after; an import can be undone after a dry run lists what would go. TallyPrime is read back
// after every change and each voucher shows what happened to it.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { AgGridReact } from "ag-grid-react";
import {
  ClientSideRowModelModule,
  CellStyleModule,
  ExternalFilterModule,
  ModuleRegistry,
  RowSelectionModule,
  TooltipModule,
  type ColDef,
} from "ag-grid-community";
import { api, okOrThrow, type Answer } from "../api/api";
import { useBridge } from "../app/bridgeState";
import { useScreenActive } from "../app/screenActive";
import { CreateMasterDialog } from "../import/CreateMasterDialog";
import { count, counted } from "../format/format";
import { dateColumn, defaultColumn, gridTheme, moneyColumn, resultColumn, textColumn } from "../grid/columns";
import { ChoiceInput } from "../widgets/ChoiceInput";
import { Failure } from "../widgets/Failure";
import { SelectField } from "../widgets/SelectField";
import { TextField } from "../widgets/TextField";
import { BulkPreview } from "./BulkPreview";
import { UndoDialog, UndoOutcome } from "./UndoPanel";
import {
  bulkBody,
  EMPTY_FORM,
  filtersActive,
  formChangesSomething,
  groupForNewLedger,
  importLabel,
  importOf,
  matchesFilters,
  NO_FILTERS,
  resultsById,
  tallyDateOf,
  unreadableFilters,
  type BulkForm,
  type BulkReply,
  type MyVouchersReply,
  type PreviewLine,
  type SentFilters,
  type SentVoucher,
  type UndoReply,
} from "./sentModel";

ModuleRegistry.registerModules([ClientSideRowModelModule, CellStyleModule, ExternalFilterModule, RowSelectionModule, TooltipModule]);

interface GridVoucher extends SentVoucher {
  importAt: string;
  stamp: string;
  result: string;
}

/** A refused edit still says what became of each voucher and which ledger the company lacks. */
function refusedEdit(answer: Answer<BulkReply, BulkReply>): BulkReply | null {
  return answer.kind === "refused" ? answer.body : null;
}

export function SentScreen() {
  const [reply, setReply] = useState<MyVouchersReply | null>(null);
  const [ledgers, setLedgers] = useState<string[]>([]);
  const [groupsOfLedgers, setGroupsOfLedgers] = useState<string[]>([]);
  const [voucherTypes, setVoucherTypes] = useState<string[]>([]);
  const [stamp, setStamp] = useState("");
  const [filters, setFilters] = useState<SentFilters>(NO_FILTERS);
  const [selected, setSelected] = useState<GridVoucher[]>([]);
  const [form, setForm] = useState<BulkForm>(EMPTY_FORM);
  const [results, setResults] = useState<Map<string, string>>(new Map());
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState("");
  const [error, setError] = useState<unknown>(null);
  const [undo, setUndo] = useState<UndoReply | null>(null);
  const [undone, setUndone] = useState<UndoReply | null>(null); // what the last undo did
  const [preview, setPreview] = useState<PreviewLine[] | null>(null);
  const [missingLedger, setMissingLedger] = useState("");
  const [creating, setCreating] = useState(false);
  const [formRound, setFormRound] = useState(0); // a new round empties the type-ahead boxes
  const active = useScreenActive();
  const { state } = useBridge();

  const load = useCallback(async () => {
    try {
      setReply(okOrThrow(await api.myVouchers()));
    } catch (e) {
      setError(e);
    }
  }, []);
  const loadLists = useCallback(() => {
    // The lists for the type-ahead; the grid works without them.
    void api.ledgers().then((r) => {
      if (r.kind !== "ok") return;
      setLedgers(r.body.ledgers.map((l) => l.name));
      setGroupsOfLedgers(r.body.groups ?? []);
    });
    void api.voucherTypes().then((r) => r.kind === "ok" && setVoucherTypes(r.body.voucherTypes.map((t) => t.name)));
  }, []);
  // Every visit reads the list again: a send, an undo or an edit elsewhere changes it.
  useEffect(() => {
    if (!active) return;
    void load();
    loadLists();
  }, [active, load, loadLists]);
  // A job that ends while the screen is in view (a send from the service's site, say) may have
  // changed the books.
  const working = Boolean(state?.tally.working);
  const wasWorking = useRef(working);
  useEffect(() => {
    if (wasWorking.current && !working && active && !busy) void load();
    wasWorking.current = working;
  }, [working, active, busy, load]);

  const groups = reply?.imports ?? [];
  const all = reply?.vouchers ?? [];
  const effective = useMemo(() => ({ ...filters, inParticulars: form.findText }), [filters, form.findText]);
  const rows = useMemo<GridVoucher[]>(() => {
    const at = new Map(groups.map((g) => [g.stamp, g.importedAt]));
    return all
      .map((v) => ({ ...v, stamp: importOf(v.remoteId), importAt: at.get(importOf(v.remoteId)) ?? "", result: results.get(v.remoteId) ?? "" }))
      .filter((v) => (!stamp || v.stamp === stamp) && matchesFilters(v, effective));
  }, [all, groups, stamp, results, effective]);
  const ledgerChoices = useMemo(() => [...new Set(all.map((v) => v.ledger))].sort((a, b) => a.localeCompare(b)), [all]);
  const unreadable = unreadableFilters(filters);
  // Ticked vouchers hidden by a filter are not edited: only what the user sees is.
  const shownTicked = useMemo(() => {
    const shown = new Set(rows.map((r) => r.remoteId));
    return selected.filter((v) => shown.has(v.remoteId));
  }, [rows, selected]);

  const columns = useMemo<ColDef<GridVoucher>[]>(
    () => [
      // What the user edits first: the voucher's date, narration, ledger and amount fit the
      // window's own width; the import, which the Import choice above already filters, comes last.
      dateColumn<GridVoucher>("date", "Date"),
      textColumn<GridVoucher>("narration", "Narration", 2, 220),
      textColumn<GridVoucher>("ledger", "Ledger", 1, 150),
      { ...moneyColumn<GridVoucher>("amount", "Amount") },
      { colId: "direction", headerName: "Direction", width: 110, valueGetter: (p) => (p.data?.isDebit ? "Withdrawal" : "Deposit") },
      { field: "voucherType", headerName: "Voucher type", width: 130 },
      { field: "bankLedger", headerName: "Bank", width: 160 },
      { field: "importAt", headerName: "Import", width: 150, sort: "desc" },
      resultColumn<GridVoucher>("result", "Updated"),
    ],
    [],
  );

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    setMessage("");
    setUndone(null);
    try {
      await work();
    } catch (e) {
      setError(e);
    } finally {
      setBusy(false);
      await load();
    }
  };

  const ids = () => shownTicked.map((v) => v.remoteId);
  const askPreview = () =>
    run(async () => {
      setMissingLedger("");
      setPreview(null);
      const answer = await api.bulkEdit(bulkBody(ids(), form, true));
      const refused = refusedEdit(answer);
      if (refused?.missingLedger) setMissingLedger(refused.missingLedger);
      setPreview(okOrThrow(answer).preview ?? []);
    });
  const applyBulk = () =>
    run(async () => {
      setPreview(null);
      const answer = await api.bulkEdit(bulkBody(ids(), form));
      const refused = refusedEdit(answer);
      if (refused?.results) setResults(resultsById(refused.results));
      if (refused?.missingLedger) setMissingLedger(refused.missingLedger);
      const done = okOrThrow(answer);
      setResults(resultsById(done.results ?? []));
      setMessage(done.message ?? "");
      // Done: the text to find no longer hides the vouchers just changed.
      setForm(EMPTY_FORM);
      setFormRound((n) => n + 1);
    });

  // The vouchers of the chosen import and dates, as the connector recorded them.
  const exportShown = () =>
    run(async () => {
      const done = okOrThrow(
        await api.exportSentVouchers({
          stamp,
          from: tallyDateOf(filters.from) ? filters.from.trim() : "",
          to: tallyDateOf(filters.to) ? filters.to.trim() : "",
        }),
      );
      setMessage(done.message);
    });
  const dryRun = (which: string) =>
    run(async () => setUndo(okOrThrow(await api.undoImport(which, true))));
  const confirmUndo = (deleteLedgers: string[]) =>
    run(async () => {
      if (!undo) return;
      const done = okOrThrow(await api.undoImport(undo.stamp, false, deleteLedgers));
      setUndo(null);
      setUndone(done);
      if (stamp === done.stamp && !done.left.length) setStamp("");
    });

  const setField = (field: keyof BulkForm) => (e: { target: { value: string } }) => {
    setPreview(null);
    setForm((f) => ({ ...f, [field]: e.target.value }));
  };
  // What is typed counts as it stands: a ledger the company lacks is refused by the preview,
  // which offers to create it, rather than dropped without a word.
  const chooseLedger = (name: string) => {
    setPreview(null);
    setMissingLedger("");
    setForm((f) => ({ ...f, ledger: name }));
  };
  const chooseVoucherType = (name: string) => {
    setPreview(null);
    setForm((f) => ({ ...f, voucherType: name }));
  };
  const setFilter = (field: keyof SentFilters) => (e: { target: { value: string } }) => setFilters({ ...filters, [field]: e.target.value });
  const undoGroup = groups.find((g) => g.stamp === stamp);
  const emptyText = !reply
    ? ""
    : all.length === 0
      ? message || undone
        ? "" // the message or the undo's outcome says what became of them
        : "The connector has not sent vouchers to this company yet."
      : rows.length === 0
        ? "No voucher matches the search and filters."
        : "";
  return (
    <div className="sent-screen">
      <section className="card review" aria-labelledby="sent-h">
        <div className="review-head">
          <h2 id="sent-h">Sent by the connector{reply?.company ? ` — ${reply.company}` : ""}</h2>
          <p className="summary">
            <span>{counted(all.length, "voucher")}</span>
            <span>{counted(groups.length, "import")}</span>
            {rows.length !== all.length && <span>{count(rows.length)} shown</span>}
          </p>
        </div>
        <div className="toolbar">
          <label>
            <span className="field-label">Import</span>
            <select aria-label="Import" className="import-picker" value={stamp} onChange={(e) => setStamp(e.target.value)}>
              <option value="">Every import</option>
              {groups.map((g) => (
                <option key={g.stamp} value={g.stamp}>
                  {importLabel(g)}
                </option>
              ))}
            </select>
          </label>
          <button type="button" disabled={busy || !undoGroup} onClick={() => undoGroup && void dryRun(undoGroup.stamp)}>
            Undo this import…
          </button>
          <button type="button" disabled={busy} onClick={() => void run(async () => loadLists())}>
            Refresh
          </button>
          <button type="button" disabled={busy || !rows.length} onClick={() => void exportShown()}>
            Export the vouchers to Excel
          </button>
        </div>
        <div className="toolbar filters" role="group" aria-label="Find vouchers">
          <TextField label="Search" type="search" className="search" aria-label="Find vouchers" value={filters.search} onChange={setFilter("search")} />
          <TextField label="From" className="date-input" aria-label="From date" placeholder="DD-MM-YYYY" value={filters.from} onChange={setFilter("from")} />
          <TextField label="To" className="date-input" aria-label="To date" placeholder="DD-MM-YYYY" value={filters.to} onChange={setFilter("to")} />
          <SelectField
            label="Ledger"
            none="Every ledger"
            options={ledgerChoices}
            aria-label="Only the ledger"
            className="ledger-filter"
            value={filters.ledger}
            onChange={setFilter("ledger")}
          />
          <TextField label="Amount from" className="amount-input" aria-label="Smallest amount" inputMode="decimal" value={filters.minAmount} onChange={setFilter("minAmount")} />
          <TextField label="to" className="amount-input" aria-label="Largest amount" inputMode="decimal" value={filters.maxAmount} onChange={setFilter("maxAmount")} />
          {filtersActive(filters) && (
            <button type="button" onClick={() => setFilters(NO_FILTERS)}>
              Clear filters
            </button>
          )}
        </div>
        {unreadable.length > 0 && (
          <p className="warn-text" role="status">
            {unreadable.join(" ")} That filter is left out.
          </p>
        )}
        {undo && (
          <UndoDialog key={undo.stamp} undo={undo} busy={busy} onConfirm={(chosen) => void confirmUndo(chosen)} onCancel={() => setUndo(null)} />
        )}
        {undone && <UndoOutcome done={undone} onClose={() => setUndone(null)} />}
        <div className="toolbar bulk-edit" role="group" aria-label="Change the ticked vouchers">
          <TextField label="Find in particulars" className="edit-text" aria-label="Find in particulars" value={form.findText} onChange={setField("findText")} />
          <TextField label="Replace with" className="edit-text" aria-label="Replace with" value={form.replaceText} onChange={setField("replaceText")} />
          <div>
            <span className="field-label">Ledger</span>
            <ChoiceInput
              key={`ledger-${formRound}`}
              label="New ledger"
              options={ledgers}
              initial={form.ledger}
              onChoose={chooseLedger}
              onTextChange={chooseLedger}
              createLabel="+ Create new ledger…"
              onCreate={(typed) => {
                chooseLedger(typed);
                setMissingLedger(typed);
                setCreating(true);
              }}
              className="choice"
            />
          </div>
          <div>
            <span className="field-label">Voucher type</span>
            <ChoiceInput
              key={`type-${formRound}`}
              label="New voucher type"
              options={voucherTypes}
              initial={form.voucherType}
              onChoose={chooseVoucherType}
              onTextChange={chooseVoucherType}
              className="choice"
            />
          </div>
          <TextField label="Date" className="date-input" aria-label="New date" placeholder="DD-MM-YYYY" value={form.date} onChange={setField("date")} />
          <button type="button" className="primary" disabled={busy || !shownTicked.length || !formChangesSomething(form)} onClick={() => void askPreview()}>
            Preview for {counted(shownTicked.length, "voucher")}
          </button>
        </div>
        {missingLedger && (
          <div className="banner banner-warn missing-ledger">
            <button type="button" onClick={() => setCreating(true)}>
              Create the ledger “{missingLedger}”…
            </button>
          </div>
        )}
        {preview && <BulkPreview lines={preview} busy={busy} onConfirm={() => void applyBulk()} onCancel={() => setPreview(null)} />}
        {message && (
          <p className="outcome" role="status">
            {message}
          </p>
        )}
        <Failure error={error} />
        {emptyText && <p className="muted empty-note">{emptyText}</p>}
        <div className="grid-wrap" role="region" aria-label="Vouchers sent by the connector">
          <AgGridReact<GridVoucher>
            theme={gridTheme}
            rowData={rows}
            columnDefs={columns}
            defaultColDef={defaultColumn}
            getRowId={(p) => p.data.remoteId}
            rowSelection={{ mode: "multiRow", checkboxes: true, headerCheckbox: true, selectAll: "filtered", enableClickSelection: false }}
            selectionColumnDef={{ width: 52, pinned: "left", sortable: false, resizable: false }}
            onSelectionChanged={(e) => setSelected(e.api.getSelectedRows())}
            tooltipShowDelay={400}
            animateRows={false}
            suppressNoRowsOverlay
          />
        </div>
      </section>
      {creating && (
        <CreateMasterDialog
          request={{ kind: "ledger", name: missingLedger, parent: groupForNewLedger(shownTicked, groupsOfLedgers) }}
          groups={groupsOfLedgers}
          onDone={(name) => {
            setCreating(false);
            setMissingLedger("");
            setForm((f) => ({ ...f, ledger: name }));
            loadLists();
            setMessage(`Created the ledger “${name}” in Tally. Preview the change again.`);
          }}
          onCancel={() => setCreating(false)}
        />
      )}
    </div>
  );
}
