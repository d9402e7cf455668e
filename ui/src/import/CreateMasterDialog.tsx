// "+ Create new ledger…" and "+ New voucher type…": a small dialog that creates the master in
// TallyPrime at once through the master routes.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { api, okOrThrow } from "../api/api";
import { Failure } from "../widgets/Failure";

export type MasterKind = "ledger" | "voucherType";

export interface CreateRequest {
  kind: MasterKind;
  name: string; // what the user had typed
  parent: string; // proposed group or base type
}

export const VOUCHER_BASE_TYPES = ["Payment", "Receipt", "Contra", "Journal"];

export function CreateMasterDialog({
  request,
  groups,
  onDone,
  onCancel,
}: {
  request: CreateRequest;
  groups: readonly string[];
  onDone: (name: string, parent: string) => void;
  onCancel: () => void;
}) {
  const [name, setName] = useState(request.name);
  const [parent, setParent] = useState(request.parent);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const nameRef = useRef<HTMLInputElement>(null);
  const isLedger = request.kind === "ledger";
  const known = isLedger ? groups : VOUCHER_BASE_TYPES;
  const parents = known.includes(request.parent) ? known : [request.parent, ...known];

  useEffect(() => nameRef.current?.focus(), []);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    const trimmed = name.trim();
    if (!trimmed) {
      setError(new Error(isLedger ? "Enter a ledger name." : "Enter a voucher type name."));
      return;
    }
    setBusy(true);
    try {
      okOrThrow(await (isLedger ? api.createLedger(trimmed, parent) : api.createVoucherType(trimmed, parent)));
      onDone(trimmed, parent);
    } catch (err) {
      setError(err);
    } finally {
      setBusy(false);
    }
  };

  const title = isLedger ? "Create a ledger in Tally" : "Create a voucher type in Tally";
  return (
    <div className="modal-backdrop" onKeyDown={(e) => e.key === "Escape" && onCancel()}>
      <form className="modal" role="dialog" aria-modal="true" aria-labelledby="create-h" onSubmit={submit}>
        <h2 id="create-h">{title}</h2>
        <label className="field-label" htmlFor="create-name">
          Name
        </label>
        <input id="create-name" ref={nameRef} type="text" value={name} onChange={(e) => setName(e.target.value)} autoComplete="off" />
        <label className="field-label" htmlFor="create-parent">
          {isLedger ? "Under the group" : "Based on"}
        </label>
        <select id="create-parent" value={parent} onChange={(e) => setParent(e.target.value)}>
          {parents.map((p) => (
            <option key={p} value={p}>
              {p}
            </option>
          ))}
        </select>
        <Failure error={error} />
        <div className="modal-actions">
          <button type="button" onClick={onCancel}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={busy}>
            {busy ? "Creating…" : "Create"}
          </button>
        </div>
      </form>
    </div>
  );
}
