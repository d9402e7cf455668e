// Step 2: the statement, dropped on the card or chosen, or the demo's sample.
import { useRef, useState, type DragEvent } from "react";
import type { SmartData } from "../api/types";
import { counted } from "../format/format";
import { Failure } from "../widgets/Failure";
import { useDemoStatement } from "./demoStatement";
import { readStatementFile, StatementFileError } from "./statementFile";

export interface Statement {
  smartData: SmartData;
  source: string; // the file's name, or "the sample statement"
}

const isPdf = (file: File) => file.type === "application/pdf" || /\.pdf$/i.test(file.name);

export function StatementStep({ statement, onLoaded }: { statement: Statement | null; onLoaded: (s: Statement) => void }) {
  const [error, setError] = useState<unknown>(null);
  const [pdf, setPdf] = useState("");
  const [over, setOver] = useState(false);
  const demo = useDemoStatement();
  const fileRef = useRef<HTMLInputElement>(null);


  const load = async (file: File | undefined) => {
    if (!file) return;
    setPdf("");
    if (isPdf(file)) {
      setError(null);
      setPdf(file.name);
      return;
    }
    try {
      onLoaded({ smartData: await readStatementFile(file), source: file.name });
      setError(null);
    } catch (e) {
      setError(e instanceof StatementFileError ? e : new Error(`The file could not be read: ${e instanceof Error ? e.message : e}`));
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
        <button type="button" onClick={() => fileRef.current?.click()}>
          {statement ? "Choose another file…" : "Choose a file…"}
        </button>
        {demo && (
          <button type="button" onClick={() => onLoaded({ smartData: demo, source: "The sample statement" })}>
            Use the sample statement
          </button>
        )}
      </div>
      <input
        ref={fileRef}
        type="file"
        accept=".json,application/json,.pdf,application/pdf"
        aria-label="Statement file"
        hidden
        onChange={(e) => {
          void load(e.target.files?.[0]);
          e.target.value = "";
        }}
      />
      <Failure error={error} />
    </section>
  );
}
