// The demo's sample statement, for the screens that offer it; a real connector has no such
// route, and then this stays null.
import { useEffect, useState } from "react";
import { api } from "../api/api";
import type { SmartData } from "../api/types";

export function useDemoStatement(): SmartData | null {
  const [demo, setDemo] = useState<SmartData | null>(null);
  useEffect(() => {
    let live = true;
    void api.demoStatement().then((d) => live && d.kind === "ok" && setDemo(d.body));
    return () => {
      live = false;
    };
  }, []);
  return demo;
}
