// The buttons that pick a statement: a file of the kinds `accept` names, or the demo's sample
// when the bridge has one. A file chosen is handed over as it is, to be read by its taker.
import { useRef } from "react";
import { useDemoStatement } from "./demoStatement";
import { sampleStatement, type Statement } from "./statementFile";

export function StatementButtons({
  statement,
  accept,
  onFile,
  onSample,
}: {
  statement: Statement | null;
  accept: string;
  onFile: (file: File | undefined) => void;
  onSample: (s: Statement) => void;
}) {
  const demo = useDemoStatement();
  const fileRef = useRef<HTMLInputElement>(null);
  return (
    <>
      <button type="button" onClick={() => fileRef.current?.click()}>
        {statement ? "Choose another file…" : "Choose a file…"}
      </button>
      {demo && (
        <button type="button" onClick={() => onSample(sampleStatement(demo))}>
          Use the sample statement
        </button>
      )}
      <input
        ref={fileRef}
        type="file"
        accept={accept}
        aria-label="Statement file"
        hidden
        onChange={(e) => {
          onFile(e.target.files?.[0]);
          e.target.value = "";
        }}
      />
    </>
  );
}
