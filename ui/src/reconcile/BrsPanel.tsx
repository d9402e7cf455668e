// The Bank Reconciliation Statement of a bank as of a date: the balance as per the books, what
// is still on its way through the bank, the bank's own entries the books lack, the balance as
// per the bank, and whether the statement's closing balance agrees. Exported to Excel and
// printable.
import { useEffect, useState } from "react";
import { api, okOrThrow } from "../api/api";
import type { BrsReply, BrsSection } from "../api/types";
import { amount, counted, money } from "../format/format";
import { Failure } from "../widgets/Failure";
import { DateBox } from "./DateBox";
import { checkBankDate } from "./typedDate";


const SIGN: Record<string, string> = { issued: "Add", deposited: "Less", bankDebits: "Less", bankCredits: "Add" };
const rupees = (v: number) => money(v);

export function BrsPanel({ banks, bank: initialBank, asOf: suggested, generation }: { banks: string[]; bank: string; asOf: string; generation: number }) {
  const [bank, setBank] = useState(initialBank);
  const [asOf, setAsOf] = useState(suggested);
  const [brs, setBrs] = useState<BrsReply | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [saved, setSaved] = useState("");
  const check = checkBankDate(asOf, "");

  useEffect(() => setBank((b) => b || initialBank || banks[0] || ""), [initialBank, banks]);
  useEffect(() => {
    if (suggested) setAsOf(suggested);
  }, [suggested]);

  useEffect(() => {
    if (!bank || !check.ok || !check.date) return;
    let live = true;
    setError(null);
    void api.brs(bank, check.date).then((r) => live && (r.kind === "ok" ? setBrs(r.body) : setError(r.failure)));
    return () => {
      live = false;
    };
  }, [bank, check.ok, check.ok ? check.date : "", generation]);

  const exportIt = async () => {
    if (!check.ok) return;
    setSaved("");
    try {
      const done = okOrThrow(await api.exportBrs(bank, check.date));
      setSaved(done.message);
    } catch (e) {
      setError(e);
    }
  };

  return (
    <section className="card brs" aria-labelledby="brs-h">
      <h3 id="brs-h">Bank Reconciliation Statement</h3>
      <div className="toolbar no-print">
        <label>
          <span className="field-label">Bank</span>
          <select aria-label="Bank of the statement" value={bank} onChange={(e) => setBank(e.target.value)}>
            {banks.map((b) => (
              <option key={b}>{b}</option>
            ))}
          </select>
        </label>
        <DateBox label="As of" value={asOf} onChange={setAsOf} check={check.ok && !asOf.trim() ? { ok: false, reason: "Type the date" } : check} />
        <button type="button" disabled={!brs} onClick={() => void exportIt()}>
          Export to Excel
        </button>
        <button type="button" disabled={!brs} onClick={() => window.print()}>
          Print
        </button>
      </div>
      {saved && (
        <p className="outcome no-print" role="status">
          {saved}
        </p>
      )}
      <Failure error={error} />
      {brs && (
        <div className="brs-print">
          <h4 className="brs-title">
            {brs.bank} · as of {brs.asOfDisplay}
          </h4>
          <table className="brs-table" aria-label="Bank Reconciliation Statement">
            <tbody>
              <tr className="brs-balance">
                <th scope="row">Balance as per books</th>
                <td className="cell-money">{rupees(brs.booksBalance)}</td>
              </tr>
              {brs.sections.map((s) => (
                <SectionRows key={s.id} section={s} sign={SIGN[s.id]} />
              ))}
              <tr className="brs-balance">
                <th scope="row">Balance as per bank</th>
                <td className="cell-money">{rupees(brs.bankBalance)}</td>
              </tr>
              {brs.statementBalance !== null && (
                <tr>
                  <th scope="row">Closing balance on the statement</th>
                  <td className="cell-money">{rupees(brs.statementBalance)}</td>
                </tr>
              )}
            </tbody>
          </table>
          {brs.statement && brs.statementTo < brs.asOf && (
            <p className="warn-text">
              The statement matched ends on {brs.statementToDisplay}: the bank's entries after it are not known here.
            </p>
          )}
          {!brs.statement ? (
            <p className="muted">Match a statement of this bank to check the balance against it and list the bank's own entries.</p>
          ) : brs.statementBalance === null ? (
            <p className="warn-text">The statement prints no balance on or before {brs.asOfDisplay}.</p>
          ) : brs.balanced ? (
            <p className="good-text" role="status">
              Agrees with the statement's closing balance.
            </p>
          ) : (
            <p className="bad-text" role="status">
              Difference {rupees(brs.difference ?? 0)}: the statement shows {rupees(brs.statementBalance)}, the books work out to{" "}
              {rupees(brs.bankBalance)}.
            </p>
          )}
        </div>
      )}
    </section>
  );
}

function SectionRows({ section, sign }: { section: BrsSection; sign: string }) {
  return (
    <>
      <tr className="brs-section">
        <th scope="row">
          {sign}: {section.title} <span className="muted">({counted(section.entries.length, "entry", "entries")})</span>
        </th>
        <td className="cell-money">{rupees(section.total)}</td>
      </tr>
      {section.entries.slice(0, 500).map((e, i) => (
        <tr key={i} className="brs-entry">
          <td>
            {e.dateDisplay} · {e.voucher ? `${e.voucher} · ` : ""}
            {e.reference ? `${e.reference} · ` : ""}
            {e.narration}
          </td>
          <td className="cell-money">{amount(e.amount)}</td>
        </tr>
      ))}
    </>
  );
}
