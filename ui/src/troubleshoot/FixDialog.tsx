// The confirmation a fix shows before it runs: its words, its danger and the value it asks.
import { useEffect, useRef, useState, type FormEvent } from "react";
import type { Fix } from "./types";
import { dialogProblem, inputLabel } from "./troubleshootModel";

export function FixDialog({ fix, onRun, onCancel }: { fix: Fix; onRun: (value: string) => void; onCancel: () => void }) {
  const [value, setValue] = useState("");
  const [problem, setProblem] = useState("");
  const first = useRef<HTMLInputElement & HTMLButtonElement>(null);
  useEffect(() => first.current?.focus(), []);
  const submit = (e: FormEvent) => {
    e.preventDefault();
    const why = dialogProblem(fix, value);
    setProblem(why);
    if (!why) onRun(value);
  };
  return (
    <div className="modal-backdrop" onKeyDown={(e) => e.key === "Escape" && onCancel()}>
      <form className="modal fix-dialog" role="dialog" aria-modal="true" aria-labelledby="fix-dialog-h" aria-describedby="fix-dialog-text" onSubmit={submit}>
        <h2 id="fix-dialog-h">{fix.label}</h2>
        <div id="fix-dialog-text">
          {fix.danger && <p className="fix-danger">TallyPrime will be ended without saving.</p>}
          {fix.confirm && <p>{fix.confirm}</p>}
        </div>
        {fix.input && (
          <>
            <label className="field-label" htmlFor="fix-dialog-input">
              {inputLabel(fix.input.name)}
            </label>
            <input
              id="fix-dialog-input"
              ref={first}
              type="text"
              value={value}
              placeholder={fix.input.placeholder}
              onChange={(e) => setValue(e.target.value)}
              autoComplete="off"
              spellCheck={false}
            />
          </>
        )}
        {problem && (
          <p className="failure-message" role="alert">
            {problem}
          </p>
        )}
        <div className="modal-actions">
          <button type="button" onClick={onCancel} ref={fix.input ? undefined : first}>
            Cancel
          </button>
          <button type="submit" className={fix.danger ? "danger" : "primary"}>
            {fix.label}
          </button>
        </div>
      </form>
    </div>
  );
}
