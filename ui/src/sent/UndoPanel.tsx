// The undo of an import: the dry run's list of what would go (the vouchers, and the ledgers the
// import created that nothing else uses, each ticked and free to untick) with what would stay
// and why; then what the undo did, which stays on the screen after the list has emptied.
import { useEffect, useRef, useState } from "react";
import { counted, money } from "../format/format";
import { deletableLedgers, undoButtonLabel, type UndoReply } from "./sentModel";
import type { UndoLedger } from "../api/types";

function LeftVouchers({ reply, heading }: { reply: UndoReply; heading: string }) {
  if (!reply.left.length) return null;
  return (
    <>
      <p className="warn-text">
        {heading}: {counted(reply.left.length, "voucher")}
      </p>
      <ul className="undo-list">
        {reply.left.map((v) => (
          <li key={v.remoteId}>
            {v.dateDisplay} · {v.narration} — {v.error}
          </li>
        ))}
      </ul>
    </>
  );
}

function KeptLedgers({ ledgers }: { ledgers: UndoLedger[] }) {
  if (!ledgers.length) return null;
  return (
    <ul className="undo-list" aria-label="Ledgers not deleted">
      {ledgers.map((l) => (
        <li key={l.name}>
          {l.name} — {l.reason}
        </li>
      ))}
    </ul>
  );
}

export function UndoDialog({
  undo,
  busy,
  onConfirm,
  onCancel,
}: {
  undo: UndoReply;
  busy: boolean;
  onConfirm: (deleteLedgers: string[]) => void;
  onCancel: () => void;
}) {
  const [ticked, setTicked] = useState<Set<string>>(() => new Set(deletableLedgers(undo)));
  const vouchers = undo.wouldDelete ?? [];
  const ledgers = undo.ledgers ?? [];
  const deletable = ledgers.filter((l) => l.fate === "deletable");
  // The dialog opens below the filters: brought into view whole, with its buttons.
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    box.current?.scrollIntoView?.({ block: "start" });
  }, []);
  const toggle = (name: string) =>
    setTicked((now) => {
      const next = new Set(now);
      if (!next.delete(name)) next.add(name);
      return next;
    });
  return (
    <div className="card undo" role="dialog" aria-label="Undo an import" ref={box}>
      <p>{counted(vouchers.length, "voucher")} of this import would be deleted from Tally, and their rows could be imported again.</p>
      <ul className="undo-list">
        {vouchers.map((v) => (
          <li key={v.remoteId}>
            {v.dateDisplay} · {v.narration} · {money(v.amount)}
          </li>
        ))}
      </ul>
      <LeftVouchers reply={undo} heading="Staying in Tally" />
      {ledgers.length > 0 && (
        <fieldset className="undo-ledgers">
          <legend>Ledgers this import created</legend>
          {deletable.length > 0 && <p className="muted">Nothing else in Tally uses these. Untick one to keep it.</p>}
          <div className="undo-choices">
            {deletable.map((l) => (
              <label key={l.name} className="undo-choice">
                <input type="checkbox" checked={ticked.has(l.name)} onChange={() => toggle(l.name)} />
                Delete the ledger “{l.name}”
              </label>
            ))}
          </div>
          <KeptLedgers ledgers={ledgers.filter((l) => l.fate !== "deletable")} />
        </fieldset>
      )}
      <div className="row-buttons">
        <button type="button" className="danger" disabled={busy || !vouchers.length} onClick={() => onConfirm([...ticked])}>
          {undoButtonLabel(vouchers.length, ticked.size)}
        </button>
        <button type="button" onClick={onCancel}>
          Keep them
        </button>
      </div>
    </div>
  );
}

export function UndoOutcome({ done, onClose }: { done: UndoReply; onClose: () => void }) {
  const deleted = done.ledgers.filter((l) => l.fate === "deleted");
  return (
    <div className="card undo-outcome" role="status" aria-label="What the undo did">
      <p className="outcome-headline">{done.message}</p>
      {deleted.length > 0 && (
        <p>
          Deleted from Tally: {deleted.map((l) => `“${l.name}”`).join(", ")}
        </p>
      )}
      <KeptLedgers ledgers={done.ledgers.filter((l) => l.fate !== "deleted")} />
      <LeftVouchers reply={done} heading="Left in Tally" />
      <div className="row-buttons">
        <button type="button" onClick={onClose}>
          Close
        </button>
      </div>
    </div>
  );
}
