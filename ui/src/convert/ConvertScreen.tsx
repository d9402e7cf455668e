// Convert a PDF with the Ordovan service, or re-open a recent conversion; then send it to
// TallyPrime (the send screen's review) or save it as an Excel workbook.
import { useCallback, useEffect, useRef, useState } from "react";
import { api, okOrThrow } from "../api/api";
import type { ConversionReply, ConversionSummary, ExportReply } from "../api/types";
import { useBridge } from "../app/bridgeState";
import { offerStatement } from "../app/statementOffer";
import { counted } from "../format/format";
import { Failure } from "../widgets/Failure";
import { conversionDetails, hasRows, proposedExportName, uploadLabel } from "./conversions";

interface Opened {
  reply: ConversionReply;
  name: string; // the PDF's name
}

export function ConvertScreen() {
  const { state } = useBridge();
  const [opened, setOpened] = useState<Opened | null>(null);
  const [history, setHistory] = useState<ConversionSummary[] | null>(null);
  const [historyError, setHistoryError] = useState<unknown>(null);

  const loadHistory = useCallback(async () => {
    try {
      const reply = okOrThrow(await api.history());
      setHistory(Array.isArray(reply.conversions) ? reply.conversions : []);
      setHistoryError(null);
    } catch (e) {
      setHistoryError(e);
    }
  }, []);

  // A conversion that opened shows the service answers: an earlier "cannot reach" is stale.
  const show = (o: Opened) => {
    setOpened(o);
    setHistoryError(null);
    void loadHistory();
  };

  const loggedIn = state?.loggedIn ?? false;
  useEffect(() => {
    void loadHistory();
  }, [loadHistory, loggedIn]);

  return (
    <div className="convert-screen">
      <div className="convert-columns">
        <UploadCard opened={opened} onConverted={show} />
        <HistoryCard history={history} error={historyError} onOpened={show} onReload={() => void loadHistory()} signedIn={loggedIn} />
      </div>
      {opened && <OpenedCard key={opened.name + (opened.reply.conversionId ?? "")} opened={opened} />}
    </div>
  );
}

function UploadCard({ opened, onConverted }: { opened: Opened | null; onConverted: (o: Opened) => void }) {
  const fileRef = useRef<HTMLInputElement>(null);
  const [file, setFile] = useState<File | null>(null);
  const [sent, setSent] = useState<number | null>(null);
  const [error, setError] = useState<unknown>(null);
  // A conversion opened from the history since: the upload's failure is no longer the news.
  useEffect(() => setError(null), [opened]);

  const convert = async () => {
    if (!file) return;
    setError(null);
    setSent(0);
    try {
      const reply = okOrThrow(await api.convert(file, setSent));
      onConverted({ reply, name: file.name });
    } catch (e) {
      setError(e);
    } finally {
      setSent(null);
    }
  };

  return (
    <section className="card" aria-labelledby="upload-h">
      <h2 id="upload-h">Convert a PDF</h2>
      <p className="muted">The Ordovan service reads the bank statement and turns it into rows. A long statement can take a few minutes.</p>
      <label className="field-label" htmlFor="pdf-file">
        Bank statement (PDF)
      </label>
      <input
        id="pdf-file"
        ref={fileRef}
        type="file"
        accept=".pdf,application/pdf"
        onChange={(e) => {
          setFile(e.target.files?.[0] ?? null);
          setError(null);
        }}
      />
      <div className="row-buttons">
        <button type="button" className="primary" disabled={!file || sent !== null} onClick={() => void convert()}>
          Convert
        </button>
      </div>
      {sent !== null && (
        <div className="upload-progress">
          <progress aria-label="Upload" max={1} value={sent >= 1 ? undefined : sent} />
          <span role="status">{uploadLabel(sent)}</span>
        </div>
      )}
      <Failure error={error} />
    </section>
  );
}

function HistoryCard({
  history,
  error,
  onOpened,
  onReload,
  signedIn,
}: {
  history: ConversionSummary[] | null;
  error: unknown;
  onOpened: (o: Opened) => void;
  onReload: () => void;
  signedIn: boolean;
}) {
  const [opening, setOpening] = useState<number | null>(null);
  const [openError, setOpenError] = useState<unknown>(null);

  const open = async (c: ConversionSummary) => {
    setOpening(c.id);
    setOpenError(null);
    try {
      const reply = okOrThrow(await api.conversion(c.id));
      onOpened({ reply, name: reply.fileName || c.fileName || `Conversion ${c.id}` });
    } catch (e) {
      setOpenError(e);
    } finally {
      setOpening(null);
    }
  };

  return (
    <section className="card" aria-labelledby="history-h">
      <div className="card-head">
        <h2 id="history-h">Recent conversions</h2>
        <button type="button" className="small" onClick={onReload}>
          Refresh
        </button>
      </div>
      {!signedIn && history?.length === 0 && <p className="muted">Sign in to see your recent conversions.</p>}
      {signedIn && history?.length === 0 && <p className="muted">No conversions yet.</p>}
      {history && history.length > 0 && (
        <ul className="history" aria-label="Recent conversions">
          {history.map((c) => (
            <li key={c.id}>
              <div className="history-text">
                <strong>{c.fileName || `Conversion ${c.id}`}</strong>
                <span className="muted">{conversionDetails(c)}</span>
              </div>
              <button type="button" onClick={() => void open(c)} disabled={opening !== null} aria-label={`Open ${c.fileName || c.id}`}>
                {opening === c.id ? "Opening…" : "Open"}
              </button>
            </li>
          ))}
        </ul>
      )}
      <Failure error={error} />
      <Failure error={openError} />
    </section>
  );
}

function OpenedCard({ opened }: { opened: Opened }) {
  const { reply, name } = opened;
  const rows = reply.smartData?.rows?.length ?? 0;
  return (
    <section className="card opened" aria-labelledby="opened-h">
      <h2 id="opened-h">{name}</h2>
      <p>
        {counted(rows, "row")}
        {reply.metadata?.bankName ? ` · ${reply.metadata.bankName}` : ""}
        {reply.metadata?.statementPeriod ? ` · ${reply.metadata.statementPeriod}` : ""}
      </p>
      <div className="opened-actions">
        <div>
          <button
            type="button"
            className="primary"
            disabled={!hasRows(reply.smartData)}
            onClick={() => offerStatement({ smartData: reply.smartData, source: name })}
          >
            Review and send to TallyPrime
          </button>
        </div>
        <ExportBox opened={opened} />
      </div>
    </section>
  );
}

function ExportBox({ opened }: { opened: Opened }) {
  const [fileName, setFileName] = useState(proposedExportName(opened.name));
  const [busy, setBusy] = useState(false);
  const [saved, setSaved] = useState<ExportReply | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [openError, setOpenError] = useState<unknown>(null);

  const save = async () => {
    setBusy(true);
    setError(null);
    setSaved(null);
    try {
      const { reply } = opened;
      setSaved(
        okOrThrow(
          await api.exportExcel({
            smartData: reply.smartData,
            rawData: reply.rawData ?? null,
            metadata: reply.metadata ?? {},
            fileName,
          }),
        ),
      );
    } catch (e) {
      setError(e);
    } finally {
      setBusy(false);
    }
  };

  const openFolder = async () => {
    if (!saved) return;
    setOpenError(null);
    try {
      okOrThrow(await api.openFolder(saved.path));
    } catch (e) {
      setOpenError(e);
    }
  };

  return (
    <div className="export-box">
      <label className="field-label" htmlFor="export-name">
        Workbook name
      </label>
      <div className="export-row">
        <input id="export-name" type="text" value={fileName} onChange={(e) => setFileName(e.target.value)} placeholder="made from the bank's name" />
        <span className="muted">.xlsx</span>
        <button type="button" onClick={() => void save()} disabled={busy || !hasRows(opened.reply.smartData)}>
          {busy ? "Saving…" : "Export to Excel"}
        </button>
      </div>
      {saved && (
        <div className="saved" role="status">
          <span>{saved.message}</span>
          <button type="button" className="small" onClick={() => void openFolder()}>
            Open folder
          </button>
        </div>
      )}
      <Failure error={error} />
      <Failure error={openError} />
    </div>
  );
}
