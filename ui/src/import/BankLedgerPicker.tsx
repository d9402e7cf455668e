// Step 3's choice: the bank ledger the statement is of, from the company's bank ledgers (or any).
import { useMemo, useState } from "react";
import type { LedgersReply } from "../api/types";
import { bankLedgers } from "./rowModel";

export function BankLedgerPicker({ ledgers, value, onChange }: { ledgers: LedgersReply | null; value: string; onChange: (v: string) => void }) {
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
