// Fix problems: the checks in the order a person would look, each with its state, what was
// found, the problem's steps and the fixes that apply; each fix shows its confirmation before
// it runs, then its answer, and the checks run again. Below, the backups of TallyPrime's
// settings with Undo, and the help pages of every known problem.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { api } from "../api/api";
import { useBridge } from "../app/bridgeState";
import { IssueCard, IssueList } from "../widgets/IssueCard";
import { FixDialog } from "./FixDialog";
import { HelpPages } from "./HelpPages";
import {
  asksInline,
  backupLine,
  dialogProblem,
  fixBody,
  groupChecks,
  inputLabel,
  isLink,
  linkOf,
  needsDialog,
  reportHeadline,
  resultOf,
  STATUS_LABEL,
  undoFix,
} from "./troubleshootModel";
import type { Check, CheckReport, Fix, FixResult } from "./types";
import "./troubleshoot.css";

interface Outcome {
  fix: Fix;
  body: { id: string; params: Record<string, unknown> };
  result: FixResult;
}

export function TroubleshootScreen() {
  const { refresh, recheck } = useBridge();
  const [report, setReport] = useState<CheckReport | null>(null);
  const [running, setRunning] = useState(false);
  const [runError, setRunError] = useState<RunError | null>(null);
  const [asking, setAsking] = useState<Fix | null>(null);
  const [fixing, setFixing] = useState<Fix | null>(null);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [folderError, setFolderError] = useState("");
  const outcomeRef = useRef<HTMLDivElement>(null);

  const runChecks = useCallback(async () => {
    setRunning(true);
    setRunError(null);
    const answer = await api.runChecks();
    if (answer.kind === "ok") {
      setReport(answer.body);
      // The status bar shows what the checks just saw, not the last poll's verdict.
      void recheck();
    } else setRunError({ message: answer.failure.message, busy: answer.kind === "refused" && Boolean(answer.body?.busy) });
    setRunning(false);
  }, [recheck]);
  useEffect(() => void runChecks(), [runChecks]);

  const send = async (fix: Fix, body: Outcome["body"]) => {
    setFixing(fix);
    const result = resultOf(await api.fix(body));
    setFixing(null);
    setOutcome({ fix, body, result });
    window.setTimeout(() => outcomeRef.current?.focus(), 0);
    void refresh();
    if (!result.busy) await runChecks();
  };

  const choose = (fix: Fix, value = "") => {
    if (needsDialog(fix)) setAsking(fix);
    else void send(fix, fixBody(fix, value));
  };

  const openFolder = async () => {
    setFolderError("");
    const answer = await api.openDiagnostics();
    if (answer.kind !== "ok") setFolderError(answer.failure.message);
  };

  const busy = running || fixing !== null;
  return (
    <div className="fix-screen">
      <section className="card fix-head" aria-labelledby="fix-h">
        <div className="card-head">
          <h2 id="fix-h">Fix problems</h2>
          <div className="row-buttons">
            <button
              type="button"
              className="primary"
              onClick={() => {
                setOutcome(null);
                void runChecks();
              }}
              disabled={busy}
            >
              {running ? "Checking…" : "Run all checks"}
            </button>
            <button type="button" onClick={() => void openFolder()}>
              Open the diagnostics folder
            </button>
          </div>
        </div>
        <p role="status" aria-live="polite" className={report ? (report.problems ? "fix-headline bad" : report.warnings ? "fix-headline warn" : "fix-headline good") : "fix-headline"}>
          {running && !report ? "Checking TallyPrime and the connector…" : report ? reportHeadline(report) : ""}
        </p>
        {report && <TallyLine report={report} />}
        {folderError && (
          <p className="failure-message" role="alert">
            {folderError}
          </p>
        )}
        {runError != null && <RunFailure error={runError} />}
        {fixing && (
          <p className="fix-working" role="status">
            <strong>{fixing.label}…</strong> This can take a minute or two while TallyPrime closes and opens again.
          </p>
        )}
        {outcome && !fixing && (
          <FixOutcome outcome={outcome} innerRef={outcomeRef} onContinue={() => void send(outcome.fix, outcome.body)} busy={busy} />
        )}
      </section>

      {report &&
        groupChecks(report.checks).map((group) => (
          <section key={group.name} className="card check-group" aria-labelledby={`group-${group.name}`}>
            <h2 id={`group-${group.name}`}>{group.name}</h2>
            <ul className="check-list">
              {group.checks.map((check) => (
                <CheckItem key={check.id} check={check} busy={busy} fixing={fixing} onFix={choose} />
              ))}
            </ul>
          </section>
        ))}

      {report && (
        <section className="card" aria-labelledby="backups-h">
          <h2 id="backups-h">Backups of TallyPrime's settings</h2>
          {report.backups.length === 0 ? (
            <p className="muted">The connector has not changed TallyPrime's settings file (tally.ini) on this computer.</p>
          ) : (
            <>
              <p className="muted">The connector keeps a copy of tally.ini before every change it makes. Undo puts a copy back.</p>
              <ul className="backup-list">
                {report.backups.map((b) => (
                  <li key={b.id}>
                    <span className="backup-text">
                      <span>{backupLine(b)}</span>
                      {b.original && <span className="muted backup-path">{b.original}</span>}
                    </span>
                    <button type="button" className="small" onClick={() => choose(undoFix(b))} disabled={busy} aria-label={`Undo: ${backupLine(b)}`}>
                      Undo
                    </button>
                  </li>
                ))}
              </ul>
            </>
          )}
        </section>
      )}

      <HelpPages />

      {asking && (
        <FixDialog
          fix={asking}
          onCancel={() => setAsking(null)}
          onRun={(value) => {
            const fix = asking;
            setAsking(null);
            void send(fix, fixBody(fix, value));
          }}
        />
      )}
    </div>
  );
}

function TallyLine({ report }: { report: CheckReport }) {
  const t = report.tally;
  const parts = [
    t.exe ? `TallyPrime ${t.version ? t.version + " " : ""}at ${t.exe}` : "TallyPrime's folder is not known",
    t.ini ? `settings ${t.ini}` : "",
    `port ${t.port}`,
    t.company ? `company “${t.company}”` : "",
  ].filter(Boolean);
  return <p className="muted fix-tally">{parts.join(" · ")}</p>;
}

/** Why the checks did not run; "busy" when a job held TallyPrime (worth a try again, not an error). */
interface RunError {
  message: string;
  busy: boolean;
}

function RunFailure({ error }: { error: RunError }) {
  return (
    <p className={error.busy ? "warn-text" : "failure-message"} role="alert">
      {error.message}
    </p>
  );
}

type OnFix = (fix: Fix, value?: string) => void;

// A fix that asks a value (TallyPrime's folder): the field and its button, under the steps
// that tell the user to type it there.
function InlineFix({ fix, busy, working, onFix }: { fix: Fix; busy: boolean; working: boolean; onFix: OnFix }) {
  const [value, setValue] = useState("");
  const [problem, setProblem] = useState("");
  const id = `fix-input-${fix.id}`;
  return (
    <form
      className="inline-fix"
      onSubmit={(e) => {
        e.preventDefault();
        const why = dialogProblem(fix, value);
        setProblem(why);
        if (!why) onFix(fix, value);
      }}
    >
      <label className="field-label" htmlFor={id}>
        {inputLabel(fix.input!.name)}
      </label>
      <div className="export-row">
        <input id={id} type="text" value={value} placeholder={fix.input!.placeholder} onChange={(e) => setValue(e.target.value)} autoComplete="off" spellCheck={false} />
        <button type="submit" className="primary" disabled={busy}>
          {working ? "Working…" : fix.label}
        </button>
      </div>
      {problem && (
        <p className="failure-message" role="alert">
          {problem}
        </p>
      )}
    </form>
  );
}

function CheckItem({ check, busy, fixing, onFix }: { check: Check; busy: boolean; fixing: Fix | null; onFix: OnFix }) {
  const open = check.status === "fail" || check.status === "warn";
  return (
    <li className={`check check-${check.status}`} aria-label={`${check.label}: ${STATUS_LABEL[check.status]}`}>
      <div className="check-line">
        <span className={`check-badge badge-${check.status}`}>{STATUS_LABEL[check.status]}</span>
        <span className="check-label">{check.label}</span>
        {check.summary && <span className="check-summary muted">{check.summary}</span>}
      </div>
      {open && check.issue && (
        <div className="check-issue">
          <IssueCard issue={check.issue} fixLink={false} />
        </div>
      )}
      {open && check.fixes.length > 0 && (
        <div className="fix-buttons" role={check.fixes.some((f) => f.choice) ? "group" : undefined} aria-label={check.fixes.some((f) => f.choice) ? "Choose one" : undefined}>
          {check.fixes.some((f) => f.choice) && <span className="muted">Choose one:</span>}
          {check.fixes.map((fix, i) =>
            isLink(fix) ? (
              // A link the user clicks is what the window opens in the user's browser.
              linkOf(fix) && (
                <a key={`${fix.id}-${i}`} className="button-link" href={linkOf(fix)} target="_blank" rel="noreferrer noopener">
                  {fix.label}
                </a>
              )
            ) : asksInline(fix) ? (
              <InlineFix key={`${fix.id}-${i}`} fix={fix} busy={busy} working={fixing === fix} onFix={onFix} />
            ) : (
              <button
                key={`${fix.id}-${i}`}
                type="button"
                className={fix.danger ? "danger" : i === 0 ? "primary" : undefined}
                onClick={() => onFix(fix)}
                disabled={busy}
              >
                {fixing === fix ? "Working…" : fix.label}
              </button>
            ),
          )}
          {check.fixes.some((f) => f.after === "user") && (
            <span className="muted fix-after">After that, finish in TallyPrime and run the checks again.</span>
          )}
        </div>
      )}
    </li>
  );
}

function FixOutcome({
  outcome,
  innerRef,
  onContinue,
  busy,
}: {
  outcome: Outcome;
  innerRef: RefObject<HTMLDivElement | null>;
  onContinue: () => void;
  busy: boolean;
}) {
  const { result, fix } = outcome;
  const tone = result.ok ? "outcome-good" : result.busy || result.needsUser ? "outcome-warn" : "outcome-bad";
  return (
    <div className={`outcome ${tone}`} ref={innerRef} tabIndex={-1} role="alert" aria-label={`${fix.label}: result`}>
      <p className="outcome-headline">{result.message}</p>
      {result.changed && result.changed.length > 0 && (
        <ul>
          {result.changed.map((c, i) => (
            <li key={i}>{c}</li>
          ))}
        </ul>
      )}
      {result.needsUser && (
        <div className="row-buttons">
          <button type="button" className="primary" onClick={onContinue} disabled={busy}>
            Continue
          </button>
        </div>
      )}
      {result.issues && result.issues.length > 0 && <IssueList issues={result.issues} fixLink={false} />}
    </div>
  );
}
