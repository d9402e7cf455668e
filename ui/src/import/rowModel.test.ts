import { describe, expect, it } from "vitest";
import type { ImportReply } from "../api/types";
import { preparedRow } from "./preparedRow.fixture";
import { ReviewModel } from "./reviewModel";
import {
  bankLedgers,
  buildRows,
  CHANGED_BY_YOU,
  forgetLesson,
  importBody,
  issuesBeside,
  matchNames,
  outcomeOf,
  passesFilter,
  rowsOfAction,
  setTick,
  sortIssues,
  sourceOf,
  summarize,
} from "./rowModel";


const smartData = {
  headers: ["Date", "Narration", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"],
  rows: [
    ["01/07/24", "UPI/ACME", "100.00", "", "900.00"],
    ["01/07/24", "NEFT CR", "", "2,500.50", "3,400.50"],
    ["01/07/24", "UPI/ACME", "100.00", "", "3,300.50"],
    ["bad", "??", "", "", ""],
  ],
};

function fourRows() {
  return buildRows(
    [
      preparedRow({ index: 0 }),
      preparedRow({ index: 1, direction: "credit", amount: 2500.5, voucherType: "Receipt", ledger: "Sales" }),
      preparedRow({ index: 2, duplicate: true, dupSource: "batch", include: false }),
      preparedRow({ index: 3, valid: false, reason: "No amount", amount: 0, direction: "", ledger: "", voucherType: "", include: false }),
    ],
    smartData,
  );
}

describe("the review grid's rows", () => {
  it("splits amounts by direction, keeps the balance as written and marks what cannot be ticked", () => {
    const rows = fourRows();
    expect(rows.map((r) => [r.withdrawal, r.deposit, r.balance, r.tickable, r.include])).toEqual([
      [100, null, "900.00", true, true],
      [null, 2500.5, "3,400.50", true, true],
      [100, null, "3,300.50", false, false],
      [null, null, "", false, false],
    ]);
    expect(rows[2].status).toBe("Repeats a row above");
    expect(rows[3].status).toBe("Invalid: no amount");
  });

  it("words each duplicate source, with the time a local one was sent", () => {
    const [tally, local] = buildRows(
      [
        preparedRow({ index: 0, duplicate: true, dupSource: "tally", include: false }),
        preparedRow({ index: 1, duplicate: true, dupSource: "local", dupWhen: "20-12-2026 10:15", include: false }),
      ],
      smartData,
    );
    expect(tally.status).toBe("Already in Tally");
    expect(local.status).toBe("Sent by the connector on 20-12-2026 10:15");
  });

  it("never lets a duplicate be ticked, even when the bridge says include", () => {
    const [row] = buildRows([preparedRow({ index: 0, duplicate: true, dupSource: "tally", include: true })], smartData);
    expect(row.include).toBe(false);
  });

  it("filters and sums only what will be sent", () => {
    const rows = fourRows();
    expect(rows.filter((r) => passesFilter("send", r)).map((r) => r.index)).toEqual([0, 1]);
    expect(rows.filter((r) => passesFilter("duplicates", r)).map((r) => r.index)).toEqual([2]);
    expect(rows.filter((r) => passesFilter("invalid", r)).map((r) => r.index)).toEqual([3]);
    rows[0].include = false;
    expect(summarize(rows)).toEqual({
      rows: 4,
      tickable: 2,
      ticked: 1,
      withdrawalPaise: 0,
      depositPaise: 250050,
      needsLedger: 0,
      toSuspense: 0,
      duplicates: 1,
      invalid: 1,
      sent: 0,
    });
  });

  it("sums money without binary drift", () => {
    const rows = buildRows(
      Array.from({ length: 10 }, (_, i) => preparedRow({ index: i, amount: 0.1 })),
      { headers: [], rows: [] },
    );
    expect(summarize(rows).withdrawalPaise).toBe(100);
  });

  it("keeps the summary in step tick by tick, exactly as a fresh count, and never ticks what cannot be sent", () => {
    const rows = buildRows(
      Array.from({ length: 200 }, (_, i) => preparedRow({ index: i, amount: 0.1 + i * 1.07, direction: i % 3 ? "debit" : "credit", duplicate: i % 50 === 7 })),
      { headers: [], rows: [] },
    );
    const summary = summarize(rows);
    for (let step = 0; step < 1000; step++) {
      const row = rows[(step * 37) % rows.length];
      const on = step % 3 !== 0;
      const changes = row.include !== on && (row.tickable || !on);
      expect(setTick(summary, row, on)).toBe(changes);
    }
    expect(summary).toEqual(summarize(rows));
    const duplicate = rows[7];
    expect(setTick(summary, duplicate, true)).toBe(false);
    expect(duplicate.include).toBe(false);
    expect(setTick(summary, rows[1], rows[1].include)).toBe(false);
  });
});

describe("what travels to /api/import", () => {
  it("leaves unticked rows out by index and carries the ledger and type of every ticked row", () => {
    const rows = fourRows();
    rows[0].ledger = "Office Rent";
    rows[1].include = false;
    const body = importBody({ smartData, bankLedger: "HDFC Bank" }, rows, true);
    expect(body).toEqual({
      smartData,
      bankLedger: "HDFC Bank",
      autoCreateLedgers: true,
      ledgerGroups: {},
      skipDuplicates: true,
      sendWithoutDayBookCheck: false,
      dryRun: true,
      mapping: {
        "0": { ledger: "Office Rent", voucherType: "Payment" },
        "1": { include: false },
        "2": { include: false },
      },
    });
  });

  // A send creates ledgers only with the groups the user confirmed; a Check lists them anyway.
  it.each<[string, boolean, Record<string, string> | undefined, boolean]>([
    ["a check", true, undefined, true],
    ["a send nobody confirmed", false, undefined, false],
    ["a confirmed send", false, { "Office Rent": "Indirect Expenses" }, true],
  ])("%s", (_name, dryRun, groups, creates) => {
    const body = importBody({ smartData, bankLedger: "HDFC Bank" }, fourRows(), dryRun, groups);
    expect(body.autoCreateLedgers).toBe(creates);
    expect(body.ledgerGroups).toEqual(groups ?? {});
  });

  it("unticks the rows an issue names (by Sr number) and sets a ledger on ticked rows only", () => {
    const rows = fourRows();
    const model = new ReviewModel(rows, [{ name: "Sales", parent: "Sales Accounts" }], "HDFC Bank");
    expect(model.set(rowsOfAction(rows, { type: "untick", rows: [2, 3, 4], label: "Untick these rows" }), "include", false)).toBe(1);
    expect(rows.map((r) => r.include)).toEqual([true, false, false, false]);
    expect(rowsOfAction(rows, { type: "other", rows: [1] })).toEqual([]);
    expect(model.set(rows.filter((r) => r.include), "ledger", "Bank Charges")).toBe(1);
    expect(rows.map((r) => r.ledger)).toEqual(["Bank Charges", "Sales", "Suspense", ""]);
  });
});

describe("lists", () => {
  it("offers the ledgers under bank groups as bank ledgers", () => {
    const names = bankLedgers([
      { name: "ICICI Bank Current A/c", parent: "Bank Current Accounts" },
      { name: "Bank Charges", parent: "Indirect Expenses" },
      { name: "HDFC Bank", parent: "Bank Accounts" },
      { name: "Axis OD", parent: "Bank OD A/c" },
    ]).map((l) => l.name);
    expect(names).toEqual(["Axis OD", "HDFC Bank", "ICICI Bank Current A/c"]);
  });

  it.each([
    ["", ["Bank Charges", "Office Rent", "Rent Received", "Salary"]],
    ["rent", ["Rent Received", "Office Rent"]],
    ["OFF re", ["Office Rent"]],
    ["zzz", []],
  ])("type-ahead %j", (typed, expected) => {
    expect(matchNames(["Bank Charges", "Office Rent", "Rent Received", "Salary"], typed)).toEqual(expected);
  });
});

describe("outcomes", () => {
  const base: ImportReply = { ok: true, issues: [] };
  it.each<[string, ImportReply, string, string[]]>([
    [
      "a check",
      { ...base, dryRun: true, toImport: 12, duplicatesSkipped: 4, ledgersToCreate: ["Office Rent"], message: "Ready to send 12 vouchers." },
      "good",
      ["Send creates these ledgers first, once you confirm them: Office Rent.", "4 duplicates will be left out."],
    ],
    [
      "a full send",
      { ...base, created: 12, expected: 12, reconciled: true, duplicatesSkipped: 1, ledgersCreated: ["Office Rent"], message: "Imported 12 vouchers into Tally." },
      "good",
      ["Ledgers created: Office Rent.", "1 row skipped as duplicates."],
    ],
    [
      "a full send without the bridge's headline",
      { ...base, created: 12, expected: 12, reconciled: true, message: "" },
      "good",
      ["12 vouchers created in Tally."],
    ],
    [
      "a second send",
      { ...base, created: 0, expected: 0, reconciled: true, duplicatesSkipped: 12, message: "Nothing new to import (all rows were duplicates or invalid)." },
      "warn",
      ["Nothing new was sent: every ticked row is already in Tally or cannot be sent.", "12 rows skipped as already in Tally."],
    ],
    [
      "a part send",
      { ...base, created: 25, expected: 60, reconciled: false, message: "Imported 25 of 60 vouchers — see below." },
      "warn",
      ["Some vouchers did not get in: follow the steps below, then send again. Nothing is sent twice."],
    ],
    ["a blocked send", { ok: false, blocked: true, error: "TallyPrime isn't answering", issues: [] }, "bad", []],
    [
      "a send whose vouchers are not confirmed yet",
      {
        ok: false,
        created: 0,
        expected: 10,
        landed: "unconfirmed",
        unconfirmed: 10,
        issues: [],
        message: "Imported 0 of 10 vouchers; 10 not confirmed yet \u2014 the connector checks before sending anything again.",
      },
      "warn",
      [],
    ],
    [
      "a part send whose last batch is not confirmed yet",
      { ok: true, created: 25, expected: 60, landed: "unconfirmed", unconfirmed: 25, issues: [], message: "" },
      "warn",
      ["25 vouchers confirmed in Tally so far.", "10 vouchers not sent yet: send again once the others are confirmed."],
    ],
    [
      "a failed masters request",
      { ok: false, created: 0, expected: 5, issues: [], message: "Imported 0 of 5 voucher(s) — see below." },
      "bad",
      ["Nothing was sent to Tally: see what needs doing below."],
    ],
  ])("%s", (_name, reply, tone, lines) => {
    const outcome = outcomeOf(reply);
    expect(outcome.tone).toBe(tone);
    expect(outcome.lines).toEqual(lines);
  });

  it("says a blocked check sends nothing yet, and a blocked send sent nothing", () => {
    const blocked = { ok: false, blocked: true, issues: [] };
    expect(outcomeOf({ ...blocked, dryRun: true }).headline).toBe("Nothing can be sent yet: see what needs doing below.");
    expect(outcomeOf(blocked).headline).toBe("Nothing was sent to Tally: see what needs doing below.");
  });

  it("puts blockers first and keeps the bridge's order otherwise", () => {
    const issue = (code: string, severity: string) => ({ code, severity, title: code, why: "", steps: [], detail: "", rows: [] });
    expect(sortIssues([issue("a", "info"), issue("b", "blocker"), issue("c", "warning"), issue("d", "blocker")]).map((i) => i.code)).toEqual([
      "b",
      "d",
      "c",
      "a",
    ]);
  });

  it("leaves out the note of ledgers to create when the check's outcome lists them, and only then", () => {
    const issue = (code: string, severity: string) => ({ code, severity, title: code, why: "", steps: [], detail: "", rows: [] });
    const issues = [issue("LEDGER_WILL_BE_CREATED", "info"), issue("BANK_LEDGER_IS_PARTICULARS", "blocker")];
    const codes = (reply: Partial<ImportReply>) => issuesBeside({ ok: true, issues, ...reply } as ImportReply).map((i) => i.code);
    expect(codes({ dryRun: true, ledgersToCreate: ["Bank Transfer"] })).toEqual(["BANK_LEDGER_IS_PARTICULARS"]);
    expect(codes({ dryRun: true, ledgersToCreate: [] })).toEqual(["BANK_LEDGER_IS_PARTICULARS", "LEDGER_WILL_BE_CREATED"]);
    expect(codes({ dryRun: false, ledgersToCreate: ["Bank Transfer"] })).toEqual(["BANK_LEDGER_IS_PARTICULARS", "LEDGER_WILL_BE_CREATED"]);
  });
});

describe("where a proposal came from", () => {
  const lesson = { core: "upi acme", isDebit: true };
  const learned = () =>
    buildRows(
      [0, 1, 2].map((index) =>
        preparedRow({
          index,
          ledger: "Staff Welfare",
          source: "learned",
          sourceText: "learned from 12 earlier rows",
          lesson,
          rules: { ledger: "Bank Transfer", voucherType: "Payment", source: "rule", sourceText: "rule: bank transfer" },
        }),
      ).concat([preparedRow({ index: 3, source: "rule", sourceText: "rule: bank charges" })]),
      smartData,
    );

  it("shows the source until the user changes the row", () => {
    const rows = learned();
    expect(sourceOf(rows[0])).toBe("learned from 12 earlier rows");
    rows[0].ledger = "Rent";
    expect(sourceOf(rows[0])).toBe(CHANGED_BY_YOU);
    rows[0].ledger = "Staff Welfare";
    rows[0].voucherType = "Journal";
    expect(sourceOf(rows[0])).toBe(CHANGED_BY_YOU);
  });

  it("forgetting a lesson gives its untouched rows the rules' proposal and keeps the user's changes", () => {
    const rows = learned();
    rows[1].ledger = "Rent";
    expect(forgetLesson(rows, lesson)).toBe(3);
    expect(rows[0]).toMatchObject({ ledger: "Bank Transfer", lesson: null, rules: null, sourceText: "rule: bank transfer" });
    expect(sourceOf(rows[0])).toBe("rule: bank transfer");
    expect(rows[1].ledger).toBe("Rent");
    expect(sourceOf(rows[1])).toBe(CHANGED_BY_YOU);
    expect(sourceOf(rows[3])).toBe("rule: bank charges");
    expect(forgetLesson(rows, { core: "upi acme", isDebit: false })).toBe(0);
  });
});
