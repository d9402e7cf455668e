// Whether the connector starts by itself when the user logs in to the computer (Windows' Run
// key, the desktop's autostart elsewhere): the bridge reads and sets it, and names it as the
// system does.
import { useEffect, useState } from "react";
import { api } from "../api/api";
import type { LoginStart } from "../api/types";
import { Failure } from "../widgets/Failure";

export function StartAtLogin() {
  const [setting, setSetting] = useState<LoginStart | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);

  useEffect(() => {
    void api.startAtLogin().then((a) => (a.kind === "ok" ? setSetting(a.body) : setError(a.failure)));
  }, []);

  // Shown switched at once; the bridge's answer (or, after a failure, a fresh reading) has the
  // last word.
  const change = async (enabled: boolean) => {
    setSetting((s) => (s ? { ...s, enabled } : s));
    setBusy(true);
    setError(null);
    const answer = await api.setStartAtLogin(enabled);
    if (answer.kind === "ok") setSetting(answer.body);
    else {
      setError(answer.failure);
      void api.startAtLogin().then((a) => a.kind === "ok" && setSetting(a.body));
    }
    setBusy(false);
  };

  return (
    <section className="card account" aria-labelledby="login-start-h">
      <h2 id="login-start-h">This computer</h2>
      {setting && (
        <label className="check">
          <input type="checkbox" checked={setting.enabled} disabled={busy} onChange={(e) => void change(e.target.checked)} />{" "}
          {setting.label}
        </label>
      )}
      <p className="muted">The connector then waits in the tray, ready for the Send to Tally button on the Ordovan web site.</p>
      <Failure error={error} />
    </section>
  );
}
