// A bank statement matched against the bank's lines in the books: what matched and why, the
// rows to choose a line for, the bank's rows the books lack (offered to send, the main road)
// and the book lines the bank has not passed yet. Nothing is written until the user applies
// the dates, after a preview.
import { useEffect, useMemo, useState } from "react";
import { AgGridReact } from "ag-grid-react";
import type { ColDef } from "ag-grid-community";
import { api, okOrThrow } from "../api/api";
import { offerStatement } from "../app/statementOffer";
import { amount, count, counted, date as displayDate } from "../format/format";
import { defaultColumn, gridTheme } from "../grid/columns";
import { StatementButtons } from "../import/StatementButtons";
import { readStatement, type Statement } from "../import/statementFile";
import { Failure } from "../widgets/Failure";
import { datesToApply, emptyReview, statementOf, type AmbiguousRow, type MatchedPair, type MatchReply, type Review, type StatementRow } from "./matchModel";
import { resultsByLine } from "./reconModel";

interface PairRow {
  key: string;
  rowDate: string;
  rowNarration: string;
  amount: number;
  direction: string;
  inBooks: string; // date, voucher and particulars of the book line
  why: string;
  bankDate: string;
  state: string;
  pair: MatchedPair;
}

const money = (v: number) => `₹${amount(v)}`;

function rowLabel(r: StatementRow): string {
  return `${r.dateDisplay} · ${r.narration} · ${r.isDebit ? "withdrawal" : "deposit"} ${money(r.amount)}`;
}

export function MatchPanel({
  banks,
  reply,
  onMatched,
  onApplied,
}: {
  banks: string[];
  reply: MatchReply | null;
  onMatched: (r: MatchReply | null) => void;
  onApplied: () => void;
}) {
  const [statement, setStatement] = useState<Statement | null>(null);
  const [bank, setBank] = useState("");
  const [error, setError] = useState<unknown>(null);
  const [busy, setBusy] = useState(false);
  const [review, setReview] = useState<Review>(emptyReview);
  const [confirming, setConfirming] = useState(false);
  const [message, setMessage] = useState("");
  const [runId, setRunId] = useState<number | null>(null);
  const [results, setResults] = useState<Map<string, string>>(new Map());

  useEffect(() => {
    if (!bank && banks.length) setBank(banks[0]);
  }, [banks, bank]);

  const match = async (s: Statement | null = statement) => {
    if (!s || !bank) return;
    setBusy(true);
    setError(null);
    try {
      onMatched(okOrThrow(await api.matchStatement(bank, s.smartData)));
      setReview(emptyReview);
    } catch (e) {
      setError(e);
    } finally {
      setBusy(false);
    }
  };

  const load = async (file: File | undefined) => {
    if (!file) return;
    try {
      setStatement(await readStatement(file));
      setError(null);
    } catch (e) {
      setError(e);
    }
  };

  const reject = async (p: MatchedPair) => {
    setError(null);
    try {
      okOrThrow(await api.rejectMatch(p.row.key, p.line.key));
      await match();
    } catch (e) {
      setError(e);
    }
  };

  const edits = useMemo(() => (reply ? datesToApply(reply, review) : []), [reply, review]);
  const apply = async () => {
    setBusy(true);
    setError(null);
    setMessage("");
    try {
      const answer = await api.setBankDates(edits);
      if (answer.kind === "ok") {
        const done = answer.body;
        setMessage(done.message ?? "");
        setRunId(done.runId ?? null);
        setResults(resultsByLine(done.results));
      } else {
        // A refused save still says what became of each line.
        if (answer.kind === "refused" && answer.body?.results) setResults(resultsByLine(answer.body.results));
        setError(answer.failure);
      }
    } finally {
      setBusy(false);
      setConfirming(false);
      onApplied();
      await match();
    }
  };

  const undo = async () => {
    if (runId === null) return;
    setBusy(true);
    setError(null);
    try {
      const done = okOrThrow(await api.undoBankDates(runId));
      setMessage(`Undone: ${done.message ?? ""}`);
      setRunId(null);
    } catch (e) {
      setError(e);
    } finally {
      setBusy(false);
      onApplied();
      await match();
    }
  };

  const pairRows = useMemo<PairRow[]>(
    () =>
      (reply?.matched ?? []).map((p) => ({
        key: p.row.key + "|" + p.line.key,
        rowDate: p.row.date,
        rowNarration: p.row.narration,
        amount: p.row.amount,
        direction: p.row.isDebit ? "Withdrawal" : "Deposit",
        inBooks: [displayDate(p.line.date), `${p.line.voucherType} ${p.line.voucherNumber}`.trim(), p.line.narration].filter(Boolean).join(" · "),
        why: p.why,
        bankDate: p.row.bankDate,
        state: results.get(`${p.line.remoteId}\u0000${p.line.bank}`) ?? (p.done ? "Reconciled" : review.skipped.has(p.row.key) ? "Left out" : "To apply"),
        pair: p,
      })),
    [reply, review, results],
  );

  const pairColumns = useMemo<ColDef<PairRow>[]>(
    () => [
      { field: "rowDate", headerName: "Bank date", width: 100, valueFormatter: (p) => displayDate(p.value as string) },
      { field: "rowNarration", headerName: "On the statement", flex: 2, minWidth: 140, tooltipField: "rowNarration" },
      { field: "amount", headerName: "Amount (₹)", width: 108, valueFormatter: (p) => amount(p.value as number), cellClass: "cell-money", headerClass: "ag-right-aligned-header" },
      { field: "inBooks", headerName: "In the books", flex: 2, minWidth: 140, tooltipField: "inBooks" },
      { field: "why", headerName: "Why", flex: 1, minWidth: 120, tooltipField: "why" },
      { field: "state", headerName: "Bankers' date", width: 112, tooltipField: "state" },
      {
        headerName: "",
        colId: "actions",
        width: 100,
        sortable: false,
        cellRenderer: (p: { data?: PairRow }) =>
          p.data ? (
            <button type="button" className="link-button" aria-label={`Not this pair: ${p.data.rowNarration}`} onClick={() => p.data && void reject(p.data.pair)}>
              Not this pair
            </button>
          ) : null,
      },
    ],
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [statement, bank],
  );

  const choose = (a: AmbiguousRow, lineKey: string) =>
    setReview((r) => {
      const chosen = new Map(r.chosen);
      if (lineKey) chosen.set(a.row.key, lineKey);
      else chosen.delete(a.row.key);
      return { ...r, chosen };
    });

  return (
    <section className="card match" aria-labelledby="match-h">
      <h3 id="match-h">Match a bank statement</h3>
      <div className="toolbar">
        <label>
          <span className="field-label">Bank ledger</span>
          <select aria-label="Bank ledger of the statement" value={bank} onChange={(e) => setBank(e.target.value)}>
            {banks.map((b) => (
              <option key={b}>{b}</option>
            ))}
          </select>
        </label>
        <p className="loaded">
          {statement ? (
            <>
              <strong>{statement.source}</strong> <span className="muted">· {counted(statement.smartData.rows.length, "row")}</span>
            </>
          ) : (
            <span className="muted">A Smart Data file (.json) from the Ordovan service.</span>
          )}
        </p>
        <StatementButtons statement={statement} accept=".json,application/json" onFile={(file) => void load(file)} onSample={setStatement} />
        <button type="button" className="primary" disabled={busy || !statement || !bank} onClick={() => void match()}>
          Match with the books
        </button>
      </div>
      <Failure error={error} />
      {reply && (
        <>
          <p className="summary" role="group" aria-label="Match summary">
            <span>
              {reply.fromDisplay} to {reply.toDisplay}
            </span>
            <span>Matched {count(reply.matched.length)}</span>
            <span>To choose {count(reply.ambiguous.length)}</span>
            <span>Only on the statement {count(reply.bankOnly.length)}</span>
            <span>Only in the books {count(reply.booksOnly.length)}</span>
          </p>
          <div className="toolbar">
            <button type="button" className="primary" disabled={busy || !edits.length} onClick={() => setConfirming(true)}>
              Apply {counted(edits.length, "bankers' date")}…
            </button>
            {runId !== null && (
              <button type="button" disabled={busy} onClick={() => void undo()}>
                Undo this reconciliation
              </button>
            )}
          </div>
          {message && (
            <p className="outcome" role="status">
              {message}
            </p>
          )}
          <div className="grid-wrap match-grid" role="region" aria-label="Matched lines">
            <AgGridReact<PairRow>
              theme={gridTheme}
              rowData={pairRows}
              columnDefs={pairColumns}
              getRowId={(p) => p.data.key}
              defaultColDef={defaultColumn}
              animateRows={false}
              overlayNoRowsTemplate="No statement row matched a line of the books."
            />
          </div>
          {reply.ambiguous.length > 0 && (
            <section aria-labelledby="choose-h">
              <h4 id="choose-h">Choose the line ({count(reply.ambiguous.length)})</h4>
              <p className="muted">Several lines of the books fit these rows equally well: the connector does not guess.</p>
              <ul className="choose-list">
                {reply.ambiguous.slice(0, 200).map((a) => (
                  <li key={a.row.key + a.row.index}>
                    <fieldset>
                      <legend>{rowLabel(a.row)}</legend>
                      <span className="muted">{a.why}</span>
                      {a.lines.map((l) => (
                        <label key={l.key} className="choice-line">
                          <input
                            type="radio"
                            name={`choose-${a.row.index}`}
                            checked={review.chosen.get(a.row.key) === l.key}
                            onChange={() => choose(a, l.key)}
                          />
                          {l.dateDisplay} · {l.voucherType} {l.voucherNumber} · {l.narration}
                        </label>
                      ))}
                      <label className="choice-line">
                        <input type="radio" name={`choose-${a.row.index}`} checked={!review.chosen.has(a.row.key)} onChange={() => choose(a, "")} />
                        None of these
                      </label>
                    </fieldset>
                  </li>
                ))}
              </ul>
            </section>
          )}
          <div className="match-lists">
            <section aria-labelledby="bank-only-h">
              <h4 id="bank-only-h">On the statement, not in the books ({count(reply.bankOnly.length)})</h4>
              {reply.bankOnly.length > 0 && statement && (
                <button
                  type="button"
                  onClick={() =>
                    offerStatement({ smartData: statementOf(statement.smartData, reply.bankOnly), source: `${statement.source}: rows not in the books` })
                  }
                >
                  Send these {counted(reply.bankOnly.length, "row")} to Tally…
                </button>
              )}
              <ListOf items={reply.bankOnly.map((r) => ({ key: r.key + r.index, date: r.date, text: r.narration, amount: r.isDebit ? -r.amount : r.amount }))} label="Statement rows not in the books" />
            </section>
            <section aria-labelledby="books-only-h">
              <h4 id="books-only-h">In the books, not on the statement ({count(reply.booksOnly.length)})</h4>
              <ListOf items={reply.booksOnly.map((l) => ({ key: l.key, date: l.date, text: `${l.voucherType} ${l.voucherNumber} · ${l.narration}`, amount: -l.amount }))} label="Book lines not on the statement" />
            </section>
          </div>
        </>
      )}
      {confirming && (
        <div className="modal-backdrop">
          <div className="modal" role="dialog" aria-modal="true" aria-labelledby="apply-h">
            <h2 id="apply-h">Apply {counted(edits.length, "bankers' date")}</h2>
            <p>
              Each matched line gets the statement's value date (else its date) as its bankers' date in Tally, and is read back to check it. Undo
              puts the dates back.
            </p>
            <div className="modal-actions">
              <button type="button" disabled={busy} onClick={() => setConfirming(false)}>
                Not now
              </button>
              <button type="button" className="primary" disabled={busy} onClick={() => void apply()}>
                {busy ? "Applying…" : `Apply ${counted(edits.length, "bankers' date")}`}
              </button>
            </div>
          </div>
        </div>
      )}
    </section>
  );
}

function ListOf({ items, label }: { items: { key: string; date: string; text: string; amount: number }[]; label: string }) {
  if (!items.length) return <p className="muted">None.</p>;
  return (
    <table className="plain-list" aria-label={label}>
      <tbody>
        {items.slice(0, 300).map((i) => (
          <tr key={i.key}>
            <td>{displayDate(i.date)}</td>
            <td className="preview-text">{i.text}</td>
            <td className="cell-money">{amount(i.amount)}</td>
          </tr>
        ))}
        {items.length > 300 && (
          <tr>
            <td colSpan={3} className="muted">
              and {count(items.length - 300)} more
            </td>
          </tr>
        )}
      </tbody>
    </table>
  );
}
