import { describe, expect, it } from "vitest";
import { datesToApply, emptyReview, matchStates, statementOf, type KeyedLine, type MatchReply, type StatementRow } from "./matchModel";

const row = (key: string, bankDate: string, index = 0): StatementRow => ({
  index, date: bankDate, dateDisplay: "", valueDate: bankDate, bankDate, bankDateDisplay: "", narration: key,
  reference: "", amount: 100, isDebit: true, balance: null, key,
});
const line = (id: string, over: Partial<KeyedLine> = {}): KeyedLine => ({
  remoteId: id, guid: id, editable: true, date: "20240701", dateDisplay: "", narration: id, party: "", voucherType: "Payment",
  voucherNumber: "1", bank: "HDFC Bank", amount: 100, deposit: 0, withdrawal: 100, bankersDate: "", bankDateDisplay: "",
  reconciled: false, key: id + "|HDFC Bank", ...over,
});

const reply = (over: Partial<MatchReply>): MatchReply => ({
  ok: true, company: "C", bank: "HDFC Bank", from: "", to: "", fromDisplay: "", toDisplay: "", matched: [], ambiguous: [],
  bankOnly: [], booksOnly: [], toApply: 0, ...over,
});

describe("applying a reviewed match", () => {
  const r = reply({
    matched: [
      { row: row("r1", "20240705"), line: line("A"), why: "cheque 500302", done: false },
      { row: row("r2", "20240706"), line: line("B", { bankersDate: "20240706" }), why: "same amount, same day", done: true },
      { row: row("r3", "20240707"), line: line("C"), why: "same amount, same day", done: false },
    ],
    ambiguous: [{ row: row("r4", "20240710"), lines: [line("D"), line("E")], why: "2 lines of this amount fit it equally" }],
  });

  it("dates every kept pair not yet holding it, and an ambiguous row only once a line is chosen", () => {
    expect(datesToApply(r, emptyReview).map((e) => [e.remoteId, e.bankDate])).toEqual([["A", "20240705"], ["C", "20240707"]]);
    const review = { skipped: new Set(["r3"]), chosen: new Map([["r4", "E|HDFC Bank"]]) };
    expect(datesToApply(r, review).map((e) => [e.remoteId, e.bankDate])).toEqual([["A", "20240705"], ["E", "20240710"]]);
  });

  it("never dates one line twice, nor a line that cannot be edited", () => {
    const twice = reply({
      matched: [{ row: row("r1", "20240705"), line: line("A", { editable: false }), why: "", done: false }],
      ambiguous: [
        { row: row("r4", "20240710"), lines: [line("D")], why: "" },
        { row: row("r5", "20240711"), lines: [line("D")], why: "" },
      ],
    });
    const review = { skipped: new Set<string>(), chosen: new Map([["r4", "D|HDFC Bank"], ["r5", "D|HDFC Bank"]]) };
    expect(datesToApply(twice, review).map((e) => [e.remoteId, e.bankDate])).toEqual([["D", "20240710"]]);
  });

  it("marks each line with its state, and cuts the statement to the rows to send", () => {
    const states = matchStates(reply({ ...r, booksOnly: [line("F")] }));
    expect(states.get("A\u0000HDFC Bank")?.state).toBe("matched");
    expect(states.get("E\u0000HDFC Bank")?.state).toBe("ambiguous");
    expect(states.get("F\u0000HDFC Bank")?.why).toBe("Not on the statement");
    const smart = { headers: ["Date"], rows: [["a"], ["b"], ["c"]] };
    expect(statementOf(smart, [row("x", "", 2), row("y", "", 0)]).rows).toEqual([["a"], ["c"]]);
  });
});
