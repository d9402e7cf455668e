// The review's live summary, kept apart from the screen's state: the grid changes it at each tick
// and only the few small parts that show its counts draw again, never the whole review.
import { useSyncExternalStore } from "react";
import type { Summary } from "./rowModel";

export class SummaryStore {
  private shown: Summary;
  private readonly listeners = new Set<() => void>();

  /** `live` is the summary the grid keeps current; `changed` publishes it. */
  constructor(readonly live: Summary) {
    this.shown = { ...live };
  }

  readonly subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  readonly snapshot = (): Summary => this.shown;

  readonly changed = () => {
    this.shown = { ...this.live };
    for (const listener of this.listeners) listener();
  };
}

/** What `pick` reads from the summary; the caller draws again only when that value changes. */
export function useSummary<T>(store: SummaryStore, pick: (s: Summary) => T): T {
  return useSyncExternalStore(store.subscribe, () => pick(store.snapshot()));
}
