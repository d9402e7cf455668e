// "What the connector has learned": the company's lessons, most recently taught first, each of
// which the user can take back.
import { useCallback, useEffect, useMemo, useState } from "react";
import { AgGridReact, type CustomCellRendererProps } from "ag-grid-react";
import type { ColDef } from "ag-grid-community";
import { api, okOrThrow } from "../api/api";
import type { LearnedReply, Lesson, LessonKey } from "../api/types";
import { counted } from "../format/format";
import { defaultColumn, gridTheme, textColumn } from "../grid/columns";
import { Failure } from "../widgets/Failure";

export interface LearnedListProps {
  company: string; // "" for the company an import would go to
  version: number; // changes when lessons may have changed (a send, a forget from the grid)
  onForget: (lesson: LessonKey) => Promise<void>;
}

function ForgetCell(p: CustomCellRendererProps<Lesson> & { onForget: (lesson: Lesson) => void }) {
  if (!p.data) return null;
  const lesson = p.data;
  return (
    <button type="button" className="link-button" aria-label={`Forget “${lesson.core}”`} onClick={() => p.onForget(lesson)}>
      Forget
    </button>
  );
}

export function LearnedList({ company, version, onForget }: LearnedListProps) {
  const [open, setOpen] = useState(false);
  const [reply, setReply] = useState<LearnedReply | null>(null);
  const [error, setError] = useState<unknown>(null);

  const load = useCallback(async () => {
    try {
      setReply(okOrThrow(await api.learned(company)));
      setError(null);
    } catch (e) {
      setError(e);
    }
  }, [company]);

  useEffect(() => {
    if (open) void load();
  }, [open, load, version]);

  const forget = useCallback(
    async (lesson: Lesson) => {
      try {
        await onForget(lesson);
      } catch (e) {
        setError(e);
      }
      void load();
    },
    [onForget, load],
  );

  const columns = useMemo<ColDef<Lesson>[]>(
    () => [
      textColumn<Lesson>("core", "Narration words", 2, 200),
      { field: "direction", headerName: "Money", width: 90, valueFormatter: (p) => (p.value === "debit" ? "Out" : "In") },
      textColumn<Lesson>("ledger", "Ledger"),
      { field: "voucherType", headerName: "Voucher type", width: 140 },
      { field: "sourceText", headerName: "Learned", width: 220 },
      { field: "last", headerName: "Last", width: 150 },
      { colId: "forget", headerName: "", width: 90, sortable: false, cellRenderer: ForgetCell, cellRendererParams: { onForget: forget } },
    ],
    [forget],
  );

  const lessons = reply?.lessons ?? [];
  return (
    <details className="card learned" open={open} onToggle={(e) => setOpen((e.target as HTMLDetailsElement).open)}>
      <summary>What the connector has learned</summary>
      <p className="muted">
        When you change a row's ledger and Tally takes the import, the connector remembers your choice for rows like it and proposes it
        first next time. Forget a lesson to go back to the fixed rules.
      </p>
      <Failure error={error} onRetry={() => void load()} />
      {reply && lessons.length === 0 && <p className="muted">Nothing learned yet{reply.company ? ` for ${reply.company}` : ""}.</p>}
      {lessons.length > 0 && (
        <>
          <p className="muted">
            {counted(lessons.length, "lesson")} for {reply?.company || "this company"} (at most {reply?.max.toLocaleString("en-IN")}; the least
            recently used go first).
          </p>
          <div className="learned-grid" role="region" aria-label="Lessons">
            <AgGridReact<Lesson>
              theme={gridTheme}
              rowData={lessons}
              columnDefs={columns}
              getRowId={(p) => `${p.data.isDebit ? "d" : "c"}|${p.data.core}`}
              defaultColDef={defaultColumn}
            />
          </div>
        </>
      )}
    </details>
  );
}
