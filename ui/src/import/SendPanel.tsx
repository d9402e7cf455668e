// Check (the dry run) and Send, the send's progress, and what came of it.
import { useEffect, useRef, useState } from "react";
import { api, okOrThrow } from "../api/api";
import type { ImportReply, IssueAction, Progress } from "../api/types";
import { IssueList } from "../widgets/IssueCard";
import { Failure } from "../widgets/Failure";
import { issuesBeside, outcomeOf } from "./rowModel";
import { progressView } from "./progress";

export type Phase = "idle" | "checking" | "sending";

export interface SendPanelProps {
  phase: Phase;
  company: string;
  nothingTicked: boolean;
  /** No row is left that could be sent: every one is in Tally already, or cannot be sent. */
  nothingLeft: boolean;
  checked: boolean;
  reply: ImportReply | null;
  error: unknown;
  progress: Progress | null;
  onCheck: () => void;
  onSend: () => void;
  onAction: (action: IssueAction) => void;
  issueContext: string[];
}

export const NOTHING_TICKED = "Nothing is ticked: tick the rows to send.";
export const NOTHING_LEFT = "Nothing is left to send: every row is in Tally already or cannot be sent.";

export function SendPanel(p: SendPanelProps) {
  const busy = p.phase !== "idle";
  const nothing = p.nothingTicked;
  const panel = useRef<HTMLElement>(null);
  // What a Check or a Send brought is shown where the user is looking, and the keyboard is there.
  useEffect(() => {
    if (p.phase !== "idle" || p.reply || p.error) panel.current?.scrollIntoView({ block: "nearest" });
    if (p.phase === "idle" && p.reply) panel.current?.querySelector<HTMLElement>(".outcome")?.focus();
  }, [p.phase, p.reply, p.error]);
  return (
    <section ref={panel} className="card send-panel" aria-labelledby="send-h">
      <div className="send-row">
        <h2 id="send-h" className="send-title">
          Send to <strong>{p.company || "the company in front in TallyPrime"}</strong>
        </h2>
        <div className="send-buttons">
          <button type="button" onClick={p.onCheck} disabled={busy} aria-keyshortcuts="Alt+C">
            {p.phase === "checking" ? "Checking…" : p.checked ? "Check again" : "Check"} <kbd aria-hidden="true">Alt+C</kbd>
          </button>
          <button type="button" className="primary" onClick={p.onSend} disabled={busy || nothing} aria-keyshortcuts="Alt+S">
            {p.phase === "sending" ? "Sending…" : "Send"} <kbd aria-hidden="true">Alt+S</kbd>
          </button>
        </div>
      </div>
      {nothing && !busy && <p className="muted">{p.nothingLeft ? NOTHING_LEFT : NOTHING_TICKED}</p>}
      {p.phase === "sending" && <ProgressBar progress={p.progress} />}
      {p.phase === "sending" && p.progress?.stalled && <StalledNotice />}
      {!busy && p.reply && <OutcomeView reply={p.reply} />}
      {!busy && <Failure error={p.error} onAction={p.onAction} />}
      {!busy && p.reply && <IssueList issues={issuesBeside(p.reply)} onAction={p.onAction} context={p.issueContext} />}
    </section>
  );
}

function ProgressBar({ progress }: { progress: Progress | null }) {
  const view = progressView(progress);
  const percent = view.fraction === null ? undefined : Math.round(view.fraction * 100);
  return (
    <div className="progress" aria-live="polite">
      <div className="progress-text">
        <strong>{view.stage}</strong>
        {view.batch && <span> · {view.batch}</span>}
        {view.created && <span className="muted"> · {view.created}</span>}
      </div>
      <div
        className={`progress-track ${percent === undefined ? "indeterminate" : ""}`}
        role="progressbar"
        aria-label="Sending to Tally"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent}
      >
        <div className="progress-fill" style={{ width: percent === undefined ? undefined : `${percent}%` }} />
      </div>
    </div>
  );
}

/** TallyPrime holds the send up, most often with a message on its screen that waits for the user. */
function StalledNotice() {
  const [shown, setShown] = useState("");
  const [showing, setShowing] = useState(false);
  const show = async () => {
    setShowing(true);
    try {
      setShown(okOrThrow(await api.showTally()).message);
    } catch (e) {
      setShown(e instanceof Error ? e.message : String(e));
    } finally {
      setShowing(false);
    }
  };
  return (
    <div className="banner banner-warn stalled" role="alert">
      <p>
        <strong>TallyPrime isn't answering — it is probably showing a message.</strong> Close it in TallyPrime: the send then goes on,
        and nothing is sent twice.
      </p>
      <div className="row-buttons">
        <button type="button" onClick={() => void show()} disabled={showing}>
          Show TallyPrime
        </button>
        <a className="button-link" href="#/troubleshoot">
          Fix problems
        </a>
      </div>
      {shown && <p className="muted">{shown}</p>}
    </div>
  );
}

function OutcomeView({ reply }: { reply: ImportReply }) {
  const outcome = outcomeOf(reply);
  return (
    <div className={`outcome outcome-${outcome.tone}`} role="status" tabIndex={-1}>
      <p className="outcome-headline">{outcome.headline}</p>
      {outcome.lines.length > 0 && (
        <ul>
          {outcome.lines.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
      )}
    </div>
  );
}
