// The bridge's status (/api/state), polled for the whole window, and the Re-check.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { api } from "../api/api";
import type { BridgeState, TallyStatus } from "../api/types";

export const POLL_MS = 3000;

export interface BridgeContext {
  state: BridgeState | null;
  lost: boolean; // the last poll got no answer
  refused: string; // the bridge answered but refused this page (a wrong key)
  refresh: () => Promise<void>;
  recheck: () => Promise<void>;
  rechecking: boolean;
}

const Context = createContext<BridgeContext | null>(null);

export function useBridge(): BridgeContext {
  const ctx = useContext(Context);
  if (!ctx) throw new Error("useBridge outside BridgeProvider");
  return ctx;
}

/** The company a send would go to: the chosen one, else the one in front in TallyPrime. */
export function targetCompany(tally: TallyStatus | undefined): string {
  if (!tally) return "";
  return tally.selected || tally.company || "";
}

export function BridgeProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<BridgeState | null>(null);
  const [lost, setLost] = useState(false);
  const [refused, setRefused] = useState("");
  const [rechecking, setRechecking] = useState(false);
  const timer = useRef<number | undefined>(undefined);

  const refresh = useCallback(async () => {
    const answer = await api.state();
    switch (answer.kind) {
      case "ok": {
        const next = answer.body;
        // The same answer as the last poll keeps the same object: nothing that reads it draws again.
        setState((current) => (current && JSON.stringify(current) === JSON.stringify(next) ? current : next));
        setLost(false);
        setRefused("");
        break;
      }
      case "unreachable":
        setLost(true);
        break;
      case "refused":
        setRefused(answer.failure.message);
    }
  }, []);

  useEffect(() => {
    let stopped = false;
    const loop = async () => {
      await refresh();
      if (!stopped) timer.current = window.setTimeout(loop, POLL_MS);
    };
    void loop();
    return () => {
      stopped = true;
      window.clearTimeout(timer.current);
    };
  }, [refresh]);

  const recheck = useCallback(async () => {
    setRechecking(true);
    const answer = await api.recheck();
    if (answer.kind === "unreachable") setLost(true);
    setRechecking(false);
    await refresh();
  }, [refresh]);

  const value = useMemo(() => ({ state, lost, refused, refresh, recheck, rechecking }), [state, lost, refused, refresh, recheck, rechecking]);
  return <Context.Provider value={value}>{children}</Context.Provider>;
}
