// Reading /api/import/progress for the progress bar.
import type { Progress } from "../api/types";
import { count } from "../format/format";

export const BATCH_SIZE = 25;

export interface ProgressView {
  stage: string;
  fraction: number | null; // 0..1 while sending vouchers, null while the stage has no measure
  batch: string; // "Batch 3 of 8", or ""
  created: string; // "50 of 180 vouchers created", or ""
}

export function progressView(p: Progress | null): ProgressView {
  if (!p || !p.active) return { stage: "Starting…", fraction: null, batch: "", created: "" };
  if (p.total <= 0) return { stage: p.stage || "Working…", fraction: null, batch: "", created: "" };
  const batches = Math.ceil(p.total / BATCH_SIZE);
  const current = Math.min(batches, Math.floor(p.done / BATCH_SIZE) + 1);
  return {
    stage: p.stage,
    fraction: Math.min(1, Math.max(0, p.done / p.total)),
    batch: `Batch ${count(current)} of ${count(batches)}`,
    created: `${count(p.done)} of ${count(p.total)} vouchers created`,
  };
}
