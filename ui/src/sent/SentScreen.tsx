// "Sent by the connector": the vouchers this connector created, by the import they came in.
// The ticked vouchers can have text in their particulars replaced, their ledger, voucher type
// or date changed; an import can be undone after a dry run lists what would go. TallyPrime
// is read back after every change and each voucher shows what happened to it.
import { useCallback, useEffect, useMemo, useState } from "react";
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
import { api } from "../api/api";
import { count, counted, money } from "../format/format";
import { dateColumn, gridTheme, moneyColumn, resultColumn, textColumn } from "../grid/columns";
import { ChoiceInput } from "../widgets/ChoiceInput";
import { Failure } from "../widgets/Failure";
import {
  bulkBody,
  EMPTY_FORM,
  formChangesSomething,
  importLabel,
  importOf,
  resultsById,
  type BulkForm,
  type MyVouchersReply,
  type SentVoucher,
  type UndoReply,
  type VoucherResult,
} from "./sentModel";

ModuleRegistry.registerModules([ClientSideRowModelModule, CellStyleModule, ExternalFilterModule, RowSelectionModule, TooltipModule]);

interface GridVoucher extends SentVoucher {
  importAt: string;
  stamp: string;
  result: string;
}

interface BulkReply {
  ok: boolean;
  altered: number;
  requested: number;
  results: VoucherResult[];
  message?: string;
  error?: string;
}

export function SentScreen() {
  const [reply, setReply] = useState<MyVouchersReply | null>(null);
  const [ledgers, setLedgers] = useState<string[]>([]);
  const [voucherTypes, setVoucherTypes] = useState<string[]>([]);
  const [stamp, setStamp] = useState("");
  const [selected, setSelected] = useState<GridVoucher[]>([]);
  const [form, setForm] = useState<BulkForm>(EMPTY_FORM);
  const [results, setResults] = useState<Map<string, string>>(new Map());
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState("");
  const [error, setError] = useState<unknown>(null);
  const [undo, setUndo] = useState<UndoReply | null>(null);

  const load = useCallback(async () => {
    try {
      setReply(await api.get<MyVouchersReply>("/api/tally/my-vouchers"));
    } catch (e) {
      setError(e);
    }
  }, []);
  useEffect(() => {
    void load();
    // The lists for the type-ahead; the grid works without them.
    api.get<{ ledgers: { name: string }[] }>("/api/tally/ledgers").then((r) => setLedgers(r.ledgers.map((l) => l.name)), () => {});
    api.get<{ voucherTypes: { name: string }[] }>("/api/tally/voucher-types").then((r) => setVoucherTypes(r.voucherTypes.map((t) => t.name)), () => {});
  }, [load]);

  const groups = reply?.imports ?? [];
  const rows = useMemo<GridVoucher[]>(() => {
    const at = new Map(groups.map((g) => [g.stamp, g.importedAt]));
    return (reply?.vouchers ?? [])
      .map((v) => ({ ...v, stamp: importOf(v.remoteId), importAt: at.get(importOf(v.remoteId)) ?? "", result: results.get(v.remoteId) ?? "" }))
      .filter((v) => !stamp || v.stamp === stamp);
  }, [reply, groups, stamp, results]);

  const columns = useMemo<ColDef<GridVoucher>[]>(
    () => [
      { field: "importAt", headerName: "Import", width: 150, sort: "desc" },
      dateColumn<GridVoucher>("date", "Date"),
      textColumn<GridVoucher>("narration", "Narration", 2, 220),
      { ...moneyColumn<GridVoucher>("amount", "Amount") },
      { colId: "direction", headerName: "Direction", width: 110, valueGetter: (p) => (p.data?.isDebit ? "Withdrawal" : "Deposit") },
      textColumn<GridVoucher>("ledger", "Ledger", 1, 150),
      { field: "voucherType", headerName: "Voucher type", width: 130 },
      { field: "bankLedger", headerName: "Bank", width: 160 },
      resultColumn<GridVoucher>("result", "Updated"),
    ],
    [],
  );

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    setMessage("");
    try {
      await work();
    } catch (e) {
      setError(e);
    } finally {
      setBusy(false);
      await load();
    }
  };

  const applyBulk = () =>
    run(async () => {
      try {
        const done = await api.post<BulkReply>("/api/tally/vouchers/bulk-edit", bulkBody(selected.map((v) => v.remoteId), form));
        setResults(resultsById(done.results));
        setMessage(done.message ?? "");
      } catch (e) {
        const body = (e as { body?: unknown }).body as BulkReply | null;
        if (body?.results) setResults(resultsById(body.results));
        throw e;
      }
    });

  const dryRun = (which: string) =>
    run(async () => setUndo(await api.post<UndoReply>("/api/tally/imports/undo", { stamp: which, dryRun: true })));
  const confirmUndo = () =>
    run(async () => {
      if (!undo) return;
      const done = await api.post<UndoReply>("/api/tally/imports/undo", { stamp: undo.stamp, dryRun: false });
      setUndo(null);
      setMessage(done.message ?? "");
      if (stamp === done.stamp && !done.left.length) setStamp("");
    });

  const set = (field: keyof BulkForm) => (e: { target: { value: string } }) => setForm({ ...form, [field]: e.target.value });
  const undoGroup = groups.find((g) => g.stamp === stamp);
  return (
    <div className="sent-screen">
      <section className="card review" aria-labelledby="sent-h">
        <div className="review-head">
          <h2 id="sent-h">Sent by the connector{reply?.company ? ` — ${reply.company}` : ""}</h2>
          <p className="summary">
            <span>{counted(reply?.vouchers.length ?? 0, "voucher")}</span>
            <span>{counted(groups.length, "import")}</span>
          </p>
        </div>
        <div className="toolbar">
          <label>
            <span className="field-label">Import</span>
            <select aria-label="Import" value={stamp} onChange={(e) => setStamp(e.target.value)}>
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
        </div>
        {undo && (
          <div className="card undo" role="dialog" aria-label="Undo an import">
            <p>
              {count(undo.wouldDelete?.length ?? 0)} voucher(s) of this import would be deleted from Tally, and their rows could be imported again.
            </p>
            <ul className="undo-list">
              {(undo.wouldDelete ?? []).map((v) => (
                <li key={v.remoteId}>
                  {v.dateDisplay} · {v.narration} · {money(v.amount)}
                </li>
              ))}
            </ul>
            {undo.left.length > 0 && (
              <>
                <p className="warn-text">{count(undo.left.length)} voucher(s) stay in Tally:</p>
                <ul className="undo-list">
                  {undo.left.map((v) => (
                    <li key={v.remoteId}>
                      {v.dateDisplay} · {v.narration} — {v.error}
                    </li>
                  ))}
                </ul>
              </>
            )}
            <div className="row-buttons">
              <button type="button" className="danger" disabled={busy || !undo.wouldDelete?.length} onClick={() => void confirmUndo()}>
                Delete {count(undo.wouldDelete?.length ?? 0)} voucher(s) from Tally
              </button>
              <button type="button" onClick={() => setUndo(null)}>
                Keep them
              </button>
            </div>
          </div>
        )}
        <div className="toolbar bulk-edit" role="group" aria-label="Change the ticked vouchers">
          <label>
            <span className="field-label">Find in particulars</span>
            <input type="text" aria-label="Find in particulars" value={form.findText} onChange={set("findText")} />
          </label>
          <label>
            <span className="field-label">Replace with</span>
            <input type="text" aria-label="Replace with" value={form.replaceText} onChange={set("replaceText")} />
          </label>
          <div>
            <span className="field-label">Ledger</span>
            <ChoiceInput label="New ledger" options={ledgers} initial={form.ledger} onChoose={(name) => setForm({ ...form, ledger: name })} className="choice" />
          </div>
          <div>
            <span className="field-label">Voucher type</span>
            <ChoiceInput label="New voucher type" options={voucherTypes} initial={form.voucherType} onChoose={(name) => setForm({ ...form, voucherType: name })} className="choice" />
          </div>
          <label>
            <span className="field-label">Date</span>
            <input type="text" aria-label="New date" placeholder="DD-MM-YYYY" value={form.date} onChange={set("date")} />
          </label>
          <button type="button" className="primary" disabled={busy || !selected.length || !formChangesSomething(form)} onClick={() => void applyBulk()}>
            Change {count(selected.length)} voucher(s)
          </button>
        </div>
        {message && (
          <p className="outcome" role="status">
            {message}
          </p>
        )}
        <Failure error={error} />
        <div className="grid-wrap" role="region" aria-label="Vouchers sent by the connector">
          <AgGridReact<GridVoucher>
            theme={gridTheme}
            rowData={rows}
            columnDefs={columns}
            defaultColDef={{ sortable: true, resizable: true, suppressHeaderMenuButton: true }}
            getRowId={(p) => p.data.remoteId}
            rowSelection={{ mode: "multiRow", checkboxes: true, headerCheckbox: true, selectAll: "filtered", enableClickSelection: false }}
            selectionColumnDef={{ width: 52, pinned: "left", sortable: false, resizable: false }}
            onSelectionChanged={(e) => setSelected(e.api.getSelectedRows())}
            tooltipShowDelay={400}
            animateRows={false}
            overlayNoRowsTemplate="The connector has not sent vouchers to this company yet."
          />
        </div>
      </section>
    </div>
  );
}
