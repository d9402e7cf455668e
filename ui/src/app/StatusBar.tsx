// Always at the top: TallyPrime's reachability and port, the company, "a task is running…", Re-check,
// the version, and the service's banners.
import { useEffect, useState } from "react";
import { slotTexts, userLabel } from "../account/account";
import { SignOutButton } from "../account/AccountScreen";
import { api, LOST_MESSAGE, onLoginRequired } from "../api/api";
import { targetCompany, useBridge } from "./bridgeState";

// The bridge keeps the service's content warm; the window reads it this often.
const CONTENT_MS = 30000;

export function StatusBar() {
  const { state, lost, refused, recheck, rechecking } = useBridge();
  // A call that needs a sign-in brings the user to the Account screen.
  useEffect(() => onLoginRequired(() => void (window.location.hash = "#/account")), []);
  const tally = state?.tally;
  const company = targetCompany(tally);
  let tallyText = "Checking TallyPrime…";
  let where = ""; // TallyPrime's address, which a narrow window leaves to the pill's title
  let tone = "muted";
  if (lost) {
    tallyText = "Status unknown";
  } else if (tally?.stalled) {
    tallyText = "TallyPrime isn't answering";
    tone = "bad";
  } else if (tally && !tally.checking) {
    tallyText = tally.reachable ? "TallyPrime connected" : "TallyPrime not reachable";
    where = tally.port ? ` at ${tally.port}` : "";
    tone = tally.reachable ? "good" : "bad";
  }
  return (
    <header className="statusbar">
      <div className="statusbar-row">
        <div className="brand">
          <img src="/logo.png" alt="" width="28" height="28" />
          <span className="brand-name">{state?.brand || "Ordovan Rovuv Ozuriveva"}</span>
        </div>
        <div className="status-items" role="status" aria-live="polite" aria-label="Connector status">
          <span className={`pill pill-${tone}`} title={tallyText + where}>
            <span className="dot" aria-hidden="true" />
            <span className="pill-text">
              {tallyText}
              <span className="pill-where">{where}</span>
            </span>
          </span>
          {tally && (
            <span className="status-company" title={company}>
              {company ? (
                <>
                  <span className="status-company-label">Company: </span>
                  <strong>{company}</strong>
                </>
              ) : (
                <strong>No company open</strong>
              )}
              {tally.selected && tally.company && tally.company !== tally.selected && (
                <span className="muted"> (TallyPrime shows {tally.company})</span>
              )}
            </span>
          )}
          {/* Held up, the job is not working: the first pill says why. */}
          {tally?.working && !tally.stalled && <span className="pill pill-busy">a task is running…</span>}
          {tally && ((!tally.checking && !tally.reachable) || tally.stalled) && (
            <a className="status-fix" href="#/troubleshoot">
              Fix problems
            </a>
          )}
        </div>
        <div className="status-end">
          {state?.loggedIn ? (
            <span className="status-user">
              <span title={typeof state.user?.email === "string" ? state.user.email : undefined}>{userLabel(state.user)}</span>
              <SignOutButton className="small" />
            </span>
          ) : (
            state && (
              <a className="status-signin" href="#/account">
                Sign in
              </a>
            )
          )}
          <button type="button" onClick={() => void recheck()} disabled={rechecking} className="small">
            {rechecking ? "Checking…" : "Re-check"}
          </button>
          {state && <span className="muted version">v{state.version}</span>}
        </div>
      </div>
      <Banners />
      <ContentSlots />
      {lost && (
        <div className="banner banner-bad" role="alert">
          {LOST_MESSAGE} This page carries on by itself when it answers again.
        </div>
      )}
      {refused && !lost && (
        <div className="banner banner-bad" role="alert">
          {refused} Open the window from the connector's tray icon.
        </div>
      )}
    </header>
  );
}

function Banners() {
  const { state, refresh } = useBridge();
  const dismiss = async (notice: string) => {
    await api.dismissNotice(notice);
    await refresh();
  };
  if (!state) return null;
  const { config } = state;
  const download = config.apiBase && config.downloadUrl.startsWith("/") ? config.apiBase + config.downloadUrl : config.downloadUrl;
  const safeDownload = /^https?:\/\//i.test(download) ? download : "";
  return (
    <>
      {!config.enabled && (
        <div className="banner banner-bad" role="alert">
          Ordovan has switched the connector off for now. Sending to Tally may not work until it is switched on again.
        </div>
      )}
      {state.updateRequired && (
        <div className="banner banner-warn" role="alert">
          This version of the connector is too old (version {config.minVersion} or later is needed).{" "}
          {safeDownload && (
            <a href={safeDownload} target="_blank" rel="noreferrer noopener">
              Download update
            </a>
          )}
        </div>
      )}
      {config.message && <div className="banner banner-info">{config.message}</div>}
      {state.storeNotice && (
        <div className="banner banner-warn notice" role="status" aria-label="Record file notice">
          <span>{state.storeNotice}</span>
          <button type="button" className="small" onClick={() => void dismiss(state.storeNotice ?? "")}>
            Dismiss
          </button>
        </div>
      )}
      {state.storeError && (
        <div className="banner banner-bad" role="alert">
          The connector cannot save its records: {state.storeError}
        </div>
      )}
    </>
  );
}

/** The service's content slots, as text (never as HTML). */
function ContentSlots() {
  const [slots, setSlots] = useState<unknown>(null);
  useEffect(() => {
    let live = true;
    const read = () =>
      api.content().then((c) => live && c.kind === "ok" && setSlots(c.body.slots));
    void read();
    const timer = window.setInterval(read, CONTENT_MS);
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, []);
  return (
    <>
      {slotTexts(slots).map((s) => (
        <div key={s.key} className="banner banner-info" data-slot={s.key}>
          {s.text}
        </div>
      ))}
    </>
  );
}
