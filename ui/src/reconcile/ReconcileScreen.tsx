// Bank reconciliation: the bank lines of the company's books with their bankers' dates, a bank
// statement matched against them, and the Bank Reconciliation Statement. Every write is read
// back from TallyPrime, so each line shows what TallyPrime really holds.
import { useCallback, useMemo, useState } from "react";
import { BankLinesPanel } from "./BankLinesPanel";
import { BrsPanel } from "./BrsPanel";
import { matchStates, type MatchReply } from "./matchModel";
import { MatchPanel } from "./MatchPanel";
import { lineKey, type ReconLine } from "./reconModel";

const TABS = [
  { id: "lines", label: "Bank lines" },
  { id: "match", label: "Match a statement" },
  { id: "brs", label: "Reconciliation statement" },
] as const;
type Tab = (typeof TABS)[number]["id"];

export function ReconcileScreen() {
  const [tab, setTab] = useState<Tab>("lines");
  const [banks, setBanks] = useState<string[]>([]);
  const [match, setMatch] = useState<MatchReply | null>(null);
  const [generation, setGeneration] = useState(0);
  const written = useCallback(() => setGeneration((g) => g + 1), []);

  const states = useMemo(() => matchStates(match), [match]);
  const matchOf = useCallback(
    (line: ReconLine) => states.get(lineKey(line)) ?? { state: "" as const, why: "" },
    [states],
  );

  return (
    <div className="recon-screen">
      <div className="card recon-head">
        <h2>Bank reconciliation</h2>
        <div role="tablist" aria-label="Reconciliation" className="tabs">
          {TABS.map((t) => (
            <button
              key={t.id}
              type="button"
              role="tab"
              id={`recon-tab-${t.id}`}
              aria-selected={tab === t.id}
              aria-controls={`recon-panel-${t.id}`}
              className={tab === t.id ? "tab tab-on" : "tab"}
              onClick={() => setTab(t.id)}
            >
              {t.label}
            </button>
          ))}
        </div>
      </div>
      <div role="tabpanel" id="recon-panel-lines" aria-labelledby="recon-tab-lines" hidden={tab !== "lines"}>
        <BankLinesPanel matchOf={matchOf} hasMatch={match !== null} generation={generation} onSaved={written} onBanks={setBanks} />
      </div>
      <div role="tabpanel" id="recon-panel-match" aria-labelledby="recon-tab-match" hidden={tab !== "match"}>
        <MatchPanel banks={banks} reply={match} onMatched={setMatch} onApplied={written} />
      </div>
      <div role="tabpanel" id="recon-panel-brs" aria-labelledby="recon-tab-brs" hidden={tab !== "brs"}>
        {tab === "brs" && <BrsPanel banks={banks} bank={match?.bank ?? ""} asOf={match ? displayOf(match.to) : ""} generation={generation} />}
      </div>
    </div>
  );
}

function displayOf(yyyymmdd: string): string {
  return yyyymmdd.length === 8 ? `${yyyymmdd.slice(6)}-${yyyymmdd.slice(4, 6)}-${yyyymmdd.slice(0, 4)}` : "";
}
