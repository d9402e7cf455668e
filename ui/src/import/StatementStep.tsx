// Step 2: the statement, dropped on the card or chosen, or the demo's sample.
import { useState, type DragEvent } from "react";
import { counted } from "../format/format";
import { Failure } from "../widgets/Failure";
import { StatementButtons } from "./StatementButtons";
import { readStatement, type Statement } from "./statementFile";

const isPdf = (file: File) => file.type === "application/pdf" || /\.pdf$/i.test(file.name);

export function StatementStep({ statement, onLoaded }: { statement: Statement | null; onLoaded: (s: Statement) => void }) {
  const [error, setError] = useState<unknown>(null);
  const [pdf, setPdf] = useState("");
  const [over, setOver] = useState(false);

  const load = async (file: File | undefined) => {
    if (!file) return;
    setPdf("");
    if (isPdf(file)) {
      setError(null);
      setPdf(file.name);
      return;
    }
    try {
      onLoaded(await readStatement(file));
      setError(null);
    } catch (e) {
      setError(e);
    }
  };

  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setOver(false);
    void load(e.dataTransfer.files[0]);
  };

  return (
    <section
      className={`card step drop ${over ? "drop-over" : ""}`}
      aria-labelledby="statement-h"
      onDragOver={(e) => {
        e.preventDefault();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={onDrop}
    >
      <h2 id="statement-h">
        <span className="step-no">2</span> Statement
      </h2>
      {statement ? (
        <p className="loaded">
          <strong>{statement.source}</strong>
          <span className="muted"> · {counted(statement.smartData.rows.length, "row")}</span>
        </p>
      ) : (
        <p className="muted">
          Drop a Smart Data file (.json) here, or choose it. Smart Data is the statement the Ordovan service made from your bank's PDF: a
          row per transaction, saved from the service's site.
        </p>
      )}
      {pdf && (
        <p className="warn-text">
          {pdf} is a PDF: it has to be converted into Smart Data first. <a href="#/convert">Convert a PDF</a>
        </p>
      )}
      <div className="row-buttons">
        <StatementButtons
          statement={statement}
          accept=".json,application/json,.pdf,application/pdf"
          onFile={(file) => void load(file)}
          onSample={onLoaded}
        />
      </div>
      <Failure error={error} />
    </section>
  );
}
