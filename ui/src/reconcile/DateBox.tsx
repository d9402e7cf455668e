// A box for one date, checked as it is typed: the date it reads as, or the reason it is
// refused, beside it.
import { useId } from "react";
import { date as displayDate } from "../format/format";
import type { BankDateCheck } from "./typedDate";

export function DateBox({
  label,
  value,
  onChange,
  check,
}: {
  label: string;
  value: string;
  onChange: (typed: string) => void;
  check: BankDateCheck;
}) {
  const reasonId = useId();
  const shown = !value.trim() ? "" : check.ok ? displayDate(check.date) : check.reason;
  return (
    <label className="date-box">
      <span className="field-label">{label}</span>
      <span className="date-box-row">
        <input
          type="text"
          aria-label={label}
          placeholder="DD-MM-YYYY"
          value={value}
          aria-invalid={!check.ok}
          aria-describedby={reasonId}
          onChange={(e) => onChange(e.target.value)}
        />
        <span id={reasonId} className={`date-reason ${check.ok ? "" : "bad-text"}`} role="status">
          {shown}
        </span>
      </span>
    </label>
  );
}
