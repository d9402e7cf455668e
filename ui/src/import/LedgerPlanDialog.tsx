// Before a send: the ledgers it would create, each under a group the user can change, and how
// many rows go to Suspense. Nothing is created until the user says so here.
import { useEffect, useRef, useState } from "react";
import { counted } from "../format/format";

export interface LedgerPlan {
  ledgers: { name: string; group: string; rows: number }[];
  toSuspense: number; // ticked rows whose ledger is Suspense or under Suspense A/c
}

export function LedgerPlanDialog({
  plan,
  groups,
  onConfirm,
  onCancel,
}: {
  plan: LedgerPlan;
  groups: readonly string[];
  onConfirm: (groups: Record<string, string>) => void;
  onCancel: () => void;
}) {
  const [chosen, setChosen] = useState(() => Object.fromEntries(plan.ledgers.map((l) => [l.name, l.group])));
  // Enter sends at once; the groups are a Shift+Tab away.
  const send = useRef<HTMLButtonElement>(null);
  useEffect(() => send.current?.focus(), []);
  const options = (current: string) => (groups.includes(current) ? groups : [current, ...groups]);
  const n = plan.ledgers.length;
  return (
    <div className="modal-backdrop" onKeyDown={(e) => e.key === "Escape" && onCancel()}>
      <div className="modal modal-wide" role="dialog" aria-modal="true" aria-labelledby="plan-h">
        <h2 id="plan-h">Before sending</h2>
        {plan.toSuspense > 0 && (
          <p className="warn-text">
            {counted(plan.toSuspense, "ticked row")} {plan.toSuspense === 1 ? "goes" : "go"} to Suspense: {plan.toSuspense === 1 ? "it" : "they"} will
            need a ledger in Tally later. Choose {plan.toSuspense === 1 ? "its ledger" : "their ledgers"} now with the “Needs a ledger” filter, or send as
            they are.
          </p>
        )}
        {n > 0 && (
          <>
            <p>
              The company has no {n === 1 ? "ledger" : "ledgers"} of {n === 1 ? "this name" : "these names"}. Sending creates {n === 1 ? "it" : "them"} first, under
              the group shown:
            </p>
            <table className="plan-table">
              <thead>
                <tr>
                  <th scope="col">Ledger</th>
                  <th scope="col">Under the group</th>
                  <th scope="col">Rows</th>
                </tr>
              </thead>
              <tbody>
                {plan.ledgers.map((l) => (
                  <tr key={l.name}>
                    <td>{l.name}</td>
                    <td>
                      <select
                        aria-label={`Group of ${l.name}`}
                        value={chosen[l.name]}
                        onChange={(e) => setChosen((c) => ({ ...c, [l.name]: e.target.value }))}
                      >
                        {options(chosen[l.name]).map((g) => (
                          <option key={g} value={g}>
                            {g}
                          </option>
                        ))}
                      </select>
                    </td>
                    <td className="cell-money">{l.rows}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </>
        )}
        <div className="modal-actions">
          <button type="button" onClick={onCancel}>
            Back to the review
          </button>
          <button type="button" className="primary" onClick={() => onConfirm(chosen)} ref={send}>
            {n > 0 ? `Create ${counted(n, "ledger")} and send` : "Send"}
          </button>
        </div>
      </div>
    </div>
  );
}
