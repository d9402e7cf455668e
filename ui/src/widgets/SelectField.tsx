// A drop-down whose first choice says none is chosen (`none`, such as "Every ledger", with ""
// as its value), then `options`, each shown as `text` writes it; under its visible label when
// `label` is given. The select's own properties (aria-label, value, onChange, …) pass through.
import type { SelectHTMLAttributes } from "react";

export function SelectField({
  label,
  none,
  options,
  text = (option) => option,
  ...select
}: {
  label?: string;
  none: string;
  options: readonly string[];
  text?: (option: string) => string;
} & SelectHTMLAttributes<HTMLSelectElement>) {
  const box = (
    <select {...select}>
      <option value="">{none}</option>
      {options.map((option) => (
        <option key={option} value={option}>
          {text(option)}
        </option>
      ))}
    </select>
  );
  if (!label) return box;
  return (
    <label>
      <span className="field-label">{label}</span>
      {box}
    </label>
  );
}
