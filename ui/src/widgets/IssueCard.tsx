// One problem as the catalogue writes it: title, why, numbered steps, TallyPrime's own words,
// the issue's row action, Copy details and the way to Fix problems. Every text is rendered as text.
import { useState } from "react";
import type { Issue, IssueAction } from "../api/types";
import { copyText, issueDetails } from "./issueText";

const SEVERITY_LABEL: Record<string, string> = { blocker: "Must fix", warning: "Warning", info: "Note" };

export interface IssueCardProps {
  issue: Issue;
  onAction?: (action: IssueAction) => void;
  context?: string[]; // extra lines for Copy details (company, version…)
  fixLink?: boolean; // offer the Fix problems screen (not on that screen itself)
}

export function IssueCard({ issue, onAction, context, fixLink = true }: IssueCardProps) {
  const [copied, setCopied] = useState<"" | "yes" | "no">("");
  const titleId = `issue-${issue.code}-${issue.rows.join("-")}`;
  const copy = async () => setCopied((await copyText(issueDetails(issue, context))) ? "yes" : "no");
  return (
    <article className={`issue issue-${issue.severity}`} aria-labelledby={titleId}>
      <header className="issue-head">
        <span className="issue-badge">{SEVERITY_LABEL[issue.severity] ?? issue.severity}</span>
        <h3 id={titleId}>{issue.title}</h3>
      </header>
      <p className="issue-why">{issue.why}</p>
      {issue.steps.length > 0 && (
        <ol className="issue-steps">
          {issue.steps.map((step, i) => (
            <li key={i}>{step}</li>
          ))}
        </ol>
      )}
      {/* TallyPrime's words, unless the why already is them (an unknown problem's why is its detail). */}
      {issue.detail && issue.detail.trim() !== issue.why.trim() && (
        <p className="issue-detail">
          <span className="muted">Details: </span>
          <code>{issue.detail}</code>
        </p>
      )}
      {issue.rows.length > 0 && <p className="issue-rows muted">Rows {shortList(issue.rows)}</p>}
      <div className="issue-actions">
        {issue.action && onAction && (
          <button type="button" className="primary" onClick={() => onAction(issue.action!)}>
            {issue.action.label ?? "Fix"}
          </button>
        )}
        <button type="button" onClick={copy}>
          Copy details
        </button>
        {/* A note tells of the statement or the connector itself: Fix problems has nothing for it. */}
        {fixLink && issue.severity !== "info" && (
          <a className="issue-fix-link" href="#/troubleshoot">
            Fix problems
          </a>
        )}
        <span role="status" className="muted">
          {copied === "yes" ? "Copied." : copied === "no" ? "Could not copy: select the text and press Ctrl+C." : ""}
        </span>
      </div>
    </article>
  );
}

function shortList(rows: number[]): string {
  const shown = rows.slice(0, 20).join(", ");
  return rows.length > 20 ? `${shown} and ${rows.length - 20} more` : shown;
}

export function IssueList({
  issues,
  onAction,
  context,
  fixLink = true,
}: {
  issues: Issue[];
  onAction?: (a: IssueAction) => void;
  context?: string[];
  fixLink?: boolean;
}) {
  if (!issues.length) return null;
  return (
    <div className="issue-list">
      {issues.map((issue, i) => (
        <IssueCard key={`${issue.code}-${i}`} issue={issue} onAction={onAction} context={context} fixLink={fixLink} />
      ))}
    </div>
  );
}
