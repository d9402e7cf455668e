// What the review grid shows now: the rows its filter and search let through, how many of them
// can be sent and how many are ticked. The grid keeps it current; the header's tick, the bulk
// actions and the search's count read the same numbers, so they always agree.
import { useSyncExternalStore } from "react";

export interface Shown {
  rows: number;
  tickable: number;
  ticked: number;
}

export class ShownStore {
  private shown: Shown = { rows: 0, tickable: 0, ticked: 0 };
  private readonly listeners = new Set<() => void>();

  readonly subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  readonly snapshot = (): Shown => this.shown;

  set(shown: Shown) {
    if (shown.rows === this.shown.rows && shown.tickable === this.shown.tickable && shown.ticked === this.shown.ticked) return;
    this.shown = shown;
    for (const listener of this.listeners) listener();
  }
}

/** What `pick` reads of what is shown; the caller draws again only when that value changes. */
export function useShown<T>(store: ShownStore, pick: (s: Shown) => T): T {
  return useSyncExternalStore(store.subscribe, () => pick(store.snapshot()));
}
