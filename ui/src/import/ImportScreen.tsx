// The main road: choose the company, load a statement, choose its bank ledger, review the rows,
// Check, Send.
import { useCallback, useEffect, useRef, useState } from "react";
import { api, okOrThrow } from "../api/api";
import type { LedgersReply, LessonKey } from "../api/types";
import { targetCompany, useBridge } from "../app/bridgeState";
import { onStatementOffered } from "../app/statementOffer";
import { counted } from "../format/format";
import { Failure } from "../widgets/Failure";
import { BankLedgerPicker } from "./BankLedgerPicker";
import { CompanyPicker } from "./CompanyPicker";
import { LearnedList } from "./LearnedList";
import { ReviewModel } from "./reviewModel";
import { forgetOnConnector, ReviewSection, type Review } from "./ReviewSection";
import { bankLedgers, buildRows, prepareBody } from "./rowModel";
import type { Statement } from "./statementFile";
import { StatementStep } from "./StatementStep";

export function ImportScreen() {
  const { state, refresh } = useBridge();
  const company = targetCompany(state?.tally);
  const [statement, setStatement] = useState<Statement | null>(null);
  const [ledgers, setLedgers] = useState<LedgersReply | null>(null);
  const [ledgersError, setLedgersError] = useState<unknown>(null);
  const [bankLedger, setBankLedger] = useState("");
  const [review, setReview] = useState<Review | null>(null);
  const [stepsOpen, setStepsOpen] = useState(true);
  const [discarding, setDiscarding] = useState<(() => void) | null>(null);
  const [preparing, setPreparing] = useState(false);
  const [prepareError, setPrepareError] = useState<unknown>(null);
  const [learnedVersion, setLearnedVersion] = useState(0);
  const lessonsChanged = useCallback(() => setLearnedVersion((v) => v + 1), []);
  const [forgottenInList, setForgottenInList] = useState<LessonKey | null>(null);

  const loadLedgers = useCallback(async () => {
    try {
      const reply = okOrThrow(await api.ledgers());
      setLedgers(reply);
      setLedgersError(null);
      const banks = bankLedgers(reply.ledgers);
      setBankLedger((current) => (current && reply.ledgers.some((l) => l.name === current) ? current : banks.length === 1 ? banks[0].name : ""));
    } catch (e) {
      setLedgersError(e);
    }
  }, []);

  // What would end the review asks first when the user changed anything in it.
  const reviewRef = useRef(review);
  reviewRef.current = review;
  const leaveReview = useCallback((go: () => void) => {
    if (reviewRef.current && reviewRef.current.model.edits > 0) {
      setDiscarding(() => go);
      return;
    }
    setReview(null);
    setStepsOpen(true);
    go();
  }, []);

  // A statement converted or re-opened on the conversions screen.
  useEffect(() => onStatementOffered((s) => leaveReview(() => setStatement(s))), [leaveReview]);

  const reachable = state?.tally.reachable ?? false;
  useEffect(() => {
    void loadLedgers();
  }, [loadLedgers, reachable]);

  const prepare = async () => {
    if (!statement || !bankLedger) return;
    setPreparing(true);
    setPrepareError(null);
    try {
      const choice = { smartData: statement.smartData, bankLedger };
      const reply = okOrThrow(await api.prepare(prepareBody(choice)));
      performance.mark("ov-prepare-answer");
      const model = new ReviewModel(buildRows(reply.rows, statement.smartData), reply.ledgers, bankLedger);
      // The grid's rows are the prepared rows from now on: the answer's copy goes, a statement's worth of memory.
      setReview({ reply: { ...reply, rows: [] }, model, bankLedger, statement });
      setStepsOpen(false);
    } catch (e) {
      setPrepareError(e);
    } finally {
      setPreparing(false);
      void refresh();
    }
  };

  const companyChanged = () =>
    leaveReview(() => {
      setLedgers(null);
      setBankLedger("");
      void loadLedgers();
    });

  return (
    <div className="import-screen">
      {review && !stepsOpen ? (
        <FoldedSteps company={company || review.reply.company || ""} review={review} onOpen={() => setStepsOpen(true)} />
      ) : (
        <div className="steps">
          <CompanyPicker onChanged={companyChanged} />
          <StatementStep statement={statement} onLoaded={(s) => leaveReview(() => setStatement(s))} />
          <section className="card step" aria-labelledby="bank-h">
            <h2 id="bank-h">
              <span className="step-no">3</span> Bank ledger
            </h2>
            <BankLedgerPicker ledgers={ledgers} value={bankLedger} onChange={(v) => leaveReview(() => setBankLedger(v))} />
            <Failure error={ledgersError} onRetry={() => void loadLedgers()} />
            <button type="button" className="primary wide" disabled={!statement || !bankLedger || preparing} onClick={() => leaveReview(() => void prepare())}>
              {preparing ? "Reading the statement…" : "Review the rows"}
            </button>
            {!statement && <p className="muted hint">Load a statement first.</p>}
            {statement && !bankLedger && <p className="muted hint">Choose the bank account this statement belongs to.</p>}
            <Failure error={prepareError} />
          </section>
        </div>
      )}
      {review && (
        <ReviewSection
          key={review.bankLedger + review.statement.source + String(review.model.rows.length)}
          review={review}
          company={company}
          onLessonsChanged={lessonsChanged}
          forgottenInList={forgottenInList}
        />
      )}
      {!review && <EmptyReview />}
      <LearnedList
        company={company}
        version={learnedVersion}
        onForget={async (lesson) => {
          await forgetOnConnector(company, lesson);
          setForgottenInList(lesson);
        }}
      />
      {discarding && (
        <DiscardDialog
          onKeep={() => setDiscarding(null)}
          onDiscard={() => {
            const go = discarding;
            setDiscarding(null);
            setReview(null);
            setStepsOpen(true);
            go();
          }}
        />
      )}
    </div>
  );
}

// Once rows are loaded the three steps take one line, so the grid has the room.
function FoldedSteps({ company, review, onOpen }: { company: string; review: Review; onOpen: () => void }) {
  return (
    <section className="card steps-folded" aria-label="Company, statement and bank ledger">
      <span>
        <span className="step-no">1</span> {company || "The company in front in TallyPrime"}
      </span>
      <span>
        <span className="step-no">2</span> {review.statement.source} <span className="muted">· {counted(review.statement.smartData.rows.length, "row")}</span>
      </span>
      <span>
        <span className="step-no">3</span> {review.bankLedger}
      </span>
      <button type="button" className="link-button" onClick={onOpen}>
        Change
      </button>
    </section>
  );
}

function DiscardDialog({ onKeep, onDiscard }: { onKeep: () => void; onDiscard: () => void }) {
  return (
    <div className="modal-backdrop" onKeyDown={(e) => e.key === "Escape" && onKeep()}>
      <div className="modal" role="alertdialog" aria-modal="true" aria-labelledby="discard-h" aria-describedby="discard-p">
        <h2 id="discard-h">Leave this review?</h2>
        <p id="discard-p">The ticks and ledgers you changed in this review have not been sent. Going on starts again from the proposals.</p>
        <div className="modal-actions">
          <button type="button" className="primary" autoFocus onClick={onKeep}>
            Keep my changes
          </button>
          <button type="button" onClick={onDiscard}>
            Discard my changes
          </button>
        </div>
      </div>
    </div>
  );
}

function EmptyReview() {
  return (
    <section className="card empty-review">
      <h2>Review and send</h2>
      <p className="muted">
        The statement's rows appear here with a ledger and a voucher type proposed for each. Rows already in Tally are set aside, so nothing is
        sent twice.
      </p>
    </section>
  );
}
