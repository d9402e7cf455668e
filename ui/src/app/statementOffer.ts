// A converted statement handed from one screen to the send screen: the last offer waits for
// the send screen to take it, so it arrives even when that screen was never opened yet.
import type { SmartData } from "../api/types";

export interface OfferedStatement {
  smartData: SmartData;
  source: string; // the PDF's name, shown as the statement's name
}

type Listener = (s: OfferedStatement) => void;
let pending: OfferedStatement | null = null;
const listeners = new Set<Listener>();

/** Offers `statement` to the send screen and opens that screen. */
export function offerStatement(statement: OfferedStatement): void {
  pending = listeners.size ? null : statement;
  listeners.forEach((l) => l(statement));
  window.location.hash = "#/import";
}

/** Takes offered statements from now on (and one left waiting); returns the unsubscribe. */
export function onStatementOffered(listener: Listener): () => void {
  listeners.add(listener);
  if (pending) {
    const waiting = pending;
    pending = null;
    listener(waiting);
  }
  return () => listeners.delete(listener);
}
