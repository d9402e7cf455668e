import { describe, expect, it } from "vitest";
import { progressView } from "./progress";
import { parseStatementText, StatementFileError } from "./statementFile";
import { issueDetails } from "../widgets/issueText";

describe("progress", () => {
  it.each([
    [null, "Starting…", null, ""],
    [{ active: true, stage: "Checking Tally", done: 0, total: 0 }, "Checking Tally", null, ""],
    [{ active: true, stage: "Sending vouchers to Tally", done: 0, total: 180 }, "Sending vouchers to Tally", 0, "Batch 1 of 8"],
    [{ active: true, stage: "Sending vouchers to Tally", done: 50, total: 180 }, "Sending vouchers to Tally", 50 / 180, "Batch 3 of 8"],
    [{ active: true, stage: "Sending vouchers to Tally", done: 180, total: 180 }, "Sending vouchers to Tally", 1, "Batch 8 of 8"],
  ])("%j", (p, stage, fraction, batch) => {
    const view = progressView(p);
    expect(view.stage).toBe(stage);
    expect(view.fraction).toBe(fraction);
    expect(view.batch).toBe(batch);
  });

  it("counts vouchers created in lakh grouping", () => {
    expect(progressView({ active: true, stage: "Sending vouchers to Tally", done: 125000, total: 150000 }).created).toBe(
      "1,25,000 of 1,50,000 vouchers created",
    );
  });
});

describe("statement files", () => {
  it("reads Smart Data, a saved conversion that carries it, and a byte-order mark", () => {
    const sd = { headers: ["Date", "Narration"], rows: [["01/07/24", "UPI"]] };
    expect(parseStatementText(JSON.stringify(sd))).toEqual(sd);
    expect(parseStatementText("\uFEFF" + JSON.stringify({ id: "c1", smartData: sd }))).toEqual(sd);
  });

  it.each([
    ["not json", "This file is not a Smart Data file (JSON) from the Ordovan service."],
    ['{"headers": []}', "This file is not a converted statement: it has no rows of Smart Data."],
    ["[1, 2]", "This file is not a converted statement: it has no rows of Smart Data."],
    ['{"headers": [], "rows": []}', "This statement has no rows."],
  ])("refuses %j with words for the user", (text, message) => {
    expect(() => parseStatementText(text)).toThrow(StatementFileError);
    expect(() => parseStatementText(text)).toThrow(message);
  });
});

describe("Copy details", () => {
  it("writes the issue as numbered plain text with TallyPrime's words and the rows", () => {
    const text = issueDetails(
      {
        code: "LEDGER_MISSING",
        severity: "blocker",
        title: "Ledger “Rent” is not in Tally",
        why: "Rows use a ledger that does not exist.",
        steps: ["Create it.", "Click Check again."],
        detail: "Ledger 'Rent' does not exist!",
        rows: [3, 7],
      },
      ["Company: Sharma & Sons Traders"],
    );
    expect(text).toBe(
      [
        "Ledger “Rent” is not in Tally",
        "",
        "Rows use a ledger that does not exist.",
        "",
        "1. Create it.",
        "2. Click Check again.",
        "",
        "Details: Ledger 'Rent' does not exist!",
        "",
        "Rows: 3, 7",
        "",
        "Code: LEDGER_MISSING (blocker)",
        "Company: Sharma & Sons Traders",
      ].join("\n"),
    );
  });
});
