// A failed call shown to the user: its message, and its issues when the bridge gave some.
import { ApiError, messageOf } from "../api/api";
import type { IssueAction } from "../api/types";
import { IssueList } from "./IssueCard";

export function Failure({ error, onAction, onRetry }: { error: unknown; onAction?: (a: IssueAction) => void; onRetry?: () => void }) {
  if (!error) return null;
  const issues = error instanceof ApiError ? error.issues : [];
  const signIn = error instanceof ApiError && error.kind === "login_required";
  return (
    <div className="failure" role="alert">
      <p className="failure-message">
        {messageOf(error)}
        {signIn && " This window cannot sign in yet: sign in from the connector's web site, then try again."}
      </p>
      {onRetry && (
        <button type="button" onClick={onRetry}>
          Try again
        </button>
      )}
      <IssueList issues={issues} onAction={onAction} />
    </div>
  );
}
