// A text box with its visible label above it, as every toolbar of the window shows one. The
// box's own properties (aria-label, value, onChange, …) pass through; its type is "text" unless
// given.
import type { InputHTMLAttributes } from "react";

export function TextField({ label, type = "text", ...box }: { label: string } & InputHTMLAttributes<HTMLInputElement>) {
  return (
    <label>
      <span className="field-label">{label}</span>
      <input type={type} {...box} />
    </label>
  );
}
