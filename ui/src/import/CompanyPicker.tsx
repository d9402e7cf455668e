// Which TallyPrime company the connector sends to.
import { useCallback, useEffect, useState } from "react";
import { api, okOrThrow } from "../api/api";
import type { CompaniesReply } from "../api/types";
import { useBridge } from "../app/bridgeState";
import { date } from "../format/format";
import { Failure } from "../widgets/Failure";

export function CompanyPicker({ onChanged }: { onChanged: () => void }) {
  const { state, refresh } = useBridge();
  const [reply, setReply] = useState<CompaniesReply | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [saving, setSaving] = useState(false);
  const reachable = state?.tally.reachable ?? false;

  const load = useCallback(async () => {
    try {
      setReply(okOrThrow(await api.companies()));
      setError(null);
    } catch (e) {
      setError(e);
    }
  }, []);

  // Read the list at start and whenever TallyPrime comes (back) within reach.
  useEffect(() => {
    void load();
  }, [load, reachable]);

  const choose = async (name: string) => {
    setSaving(true);
    try {
      okOrThrow(await api.selectCompany(name));
      await Promise.all([load(), refresh()]);
      onChanged();
    } catch (e) {
      setError(e);
    } finally {
      setSaving(false);
    }
  };

  const active = reply?.active ?? state?.tally.company ?? null;
  const selected = reply?.selected ?? "";
  return (
    <section className="card step" aria-labelledby="company-h">
      <h2 id="company-h">
        <span className="step-no">1</span> Company
      </h2>
      <label className="field-label" htmlFor="company-select">
        Send to the TallyPrime company
      </label>
      <select id="company-select" value={selected} disabled={saving || !reply} onChange={(e) => void choose(e.target.value)}>
        <option value="">The company in front in TallyPrime{active ? ` (${active})` : ""}</option>
        {reply?.selectedMissing && <option value={selected}>{selected} (not open)</option>}
        {reply?.companies.map((c) => (
          <option key={c.name} value={c.name}>
            {c.name}
            {c.from ? ` — books from ${date(c.from)}` : ""}
          </option>
        ))}
      </select>
      {reply?.warning && (
        <p className="warn-text" role="alert">
          {reply.warning}
        </p>
      )}
      {reply && reply.companies.length === 0 && !error && <p className="muted">No company is open in TallyPrime. Open your company, then click Re-check.</p>}
      <Failure error={error} onRetry={() => void load()} />
    </section>
  );
}
