// The help pages: every problem the connector knows, by group, with its steps and what the
// connector does about it.
import { useEffect, useState } from "react";
import { api, okOrThrow } from "../api/api";
import { Failure } from "../widgets/Failure";
import type { LibraryGroup, LibraryItem } from "./types";

const AUTOMATIC_LABEL: Record<string, string> = { fixes: "The connector fixes this", helps: "The connector helps" };

export function HelpPages() {
  const [groups, setGroups] = useState<LibraryGroup[] | null>(null);
  const [error, setError] = useState<unknown>(null);
  const load = async () => {
    setError(null);
    try {
      setGroups(okOrThrow(await api.helpPages()).groups);
    } catch (e) {
      setError(e);
    }
  };
  useEffect(() => void load(), []);
  return (
    <section className="card help-pages" aria-labelledby="help-h">
      <h2 id="help-h">Help: every problem the connector knows</h2>
      <p className="muted">Open a problem to read why it happens and what to do about it.</p>
      <Failure error={error} onRetry={() => void load()} />
      {groups?.map((g) => (
        <details key={g.name} className="help-group">
          <summary>
            {g.name} <span className="chip-count">{g.problems.length}</span>
          </summary>
          {g.problems.map((p) => (
            <HelpItem key={p.code} item={p} />
          ))}
        </details>
      ))}
    </section>
  );
}

function HelpItem({ item }: { item: LibraryItem }) {
  return (
    <details className={`help-item issue-${item.severity}`}>
      <summary>{item.title}</summary>
      <p className="issue-why">{item.why}</p>
      {item.steps.length > 0 && (
        <ol className="issue-steps">
          {item.steps.map((s, i) => (
            <li key={i}>{s}</li>
          ))}
        </ol>
      )}
      {item.automatic && (
        <p className={`help-automatic help-${item.automatic}`}>
          <strong>{AUTOMATIC_LABEL[item.automatic] ?? item.automatic}:</strong> {item.automaticText}
        </p>
      )}
    </details>
  );
}
