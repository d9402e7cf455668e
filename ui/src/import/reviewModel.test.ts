import { describe, expect, it } from "vitest";
import type { PreparedRow } from "../api/types";
import { preparedRow } from "./preparedRow.fixture";
import { bulkNote, ReviewModel } from "./reviewModel";
import { buildRows, passesFilter, summarize, type GridRow } from "./rowModel";
import { matcher, type Search } from "./search";
import { bankVoucherTypes } from "./voucherTypes";

function prepared(index: number, over: Partial<PreparedRow> = {}): PreparedRow {
  return preparedRow({
    index,
    narration: `UPI/PAYEE ${index}`,
    amount: 100 + index,
    ledger: "Bank Charges",
    source: "rule",
    sourceText: "",
    newLedgerGroup: "Suspense A/c",
    partyGroup: "Sundry Creditors",
    ...over,
  });
}

const LEDGERS = [
  { name: "Bank Charges", parent: "Indirect Expenses" },
  { name: "Kumar Suppliers", parent: "Sundry Creditors" },
  { name: "Bank Transfer", parent: "Suspense A/c" },
  { name: "HDFC Bank", parent: "Bank Accounts" },
];

function model(rows: PreparedRow[]) {
  return new ReviewModel(buildRows(rows, { headers: [], rows: [] }), LEDGERS, "HDFC Bank");
}

describe("the review model", () => {
  it("sets a bulk value only on the rows given, undoes it as one step, and keeps the summary exact", () => {
    const m = model([prepared(0), prepared(1), prepared(2), prepared(3, { duplicate: true, dupSource: "tally", include: false })]);
    const shown = m.rows.slice(0, 2); // what a search shows; rows 2 and 3 are hidden
    expect(m.set([...shown, m.rows[3]], "ledger", "Kumar Suppliers")).toBe(2); // a duplicate never changes
    expect(m.rows.map((r) => r.ledger)).toEqual(["Kumar Suppliers", "Kumar Suppliers", "Bank Charges", "Bank Charges"]);
    expect(m.set(shown, "include", false)).toBe(2);
    expect(m.summary.live).toEqual(summarize(m.rows));
    expect(m.edits).toBe(2);
    expect(m.undo()).toBe(2);
    expect(m.rows.map((r) => r.include)).toEqual([true, true, true, false]);
    expect(m.undo()).toBe(2);
    expect(m.rows.map((r) => r.ledger)).toEqual(["Bank Charges", "Bank Charges", "Bank Charges", "Bank Charges"]);
    expect(m.summary.live).toEqual(summarize(m.rows));
    expect(m.undo()).toBe(0);
  });

  it("undoes a cell the grid's editor changed back to what it was", () => {
    const m = model([prepared(0)]);
    const row = m.rows[0];
    row.ledger = "Kumar Suppliers"; // as the editor leaves it
    m.edited(row, "ledger", "Bank Charges");
    expect(m.edits).toBe(1);
    m.edited(row, "ledger", "Kumar Suppliers"); // no change: no step
    expect(m.edits).toBe(1);
    m.undo();
    expect(row.ledger).toBe("Bank Charges");
  });

  it.each<[string, string, boolean, boolean]>([
    ["a ledger of the company", "Kumar Suppliers", false, false],
    ["any letter case of it", "KUMAR SUPPLIERS", false, false],
    ["Suspense", "Suspense", true, true],
    ["a ledger under Suspense A/c", "Bank Transfer", true, true],
    ["a ledger the company lacks", "Cheque Clearing", true, false],
  ])("judges %s", (_name, ledger, needs, suspense) => {
    const m = model([prepared(0, { ledger }), prepared(1, { ledger, include: false })]);
    expect([m.rows[0].needsLedger, m.rows[0].toSuspense]).toEqual([needs, suspense]);
    expect(m.rows[0].status).toBe(needs ? "needs a ledger" : "New");
    // Counted among the ticked rows only, and shown by the filter only when ticked.
    expect([m.summary.live.needsLedger, m.summary.live.toSuspense]).toEqual([needs ? 1 : 0, suspense ? 1 : 0]);
    expect(m.rows.filter((r) => passesFilter("needs", r)).length).toBe(needs ? 1 : 0);
  });

  it("lists the ledgers a send would create, once each, with the proposed group and the rows using them", () => {
    // The proposal's placeholder goes under its own group; a ledger the user named, under a party's.
    const m = model([
      prepared(0, { ledger: "Cheque Clearing" }),
      prepared(1, { ledger: "cheque clearing" }),
      prepared(2, { ledger: "Porter Logistics" }),
      prepared(3, { ledger: "Office Mart", include: false }), // not ticked: not sent
      prepared(4, { ledger: "HDFC Bank" }), // the bank: refused by the check, never created
      prepared(5, { ledger: "Kumar Suppliers" }),
    ]);
    m.set([m.rows[2]], "ledger", "Porter Logistics Pvt");
    expect(m.ledgersToCreate()).toEqual([
      { name: "Cheque Clearing", group: "Suspense A/c", rows: 2 },
      { name: "Porter Logistics Pvt", group: "Sundry Creditors", rows: 1 },
    ]);
    m.undo();
    m.addLedgers([{ name: "Porter Logistics", parent: "Sundry Creditors" }]);
    expect(m.ledgersToCreate().map((l) => l.name)).toEqual(["Cheque Clearing"]);
    expect(m.rows[2].needsLedger).toBe(false);
  });

  it("shows what landed in Tally, unticked for good, and ends the undo there", () => {
    const m = model([prepared(0), prepared(1), prepared(2)]);
    m.set([m.rows[0]], "ledger", "Kumar Suppliers");
    expect(m.markSent([0, 2])).toBe(2);
    expect(m.rows.map((r) => [r.status, r.include, r.tickable])).toEqual([
      ["In Tally", false, false],
      ["New", true, true],
      ["In Tally", false, false],
    ]);
    expect(m.summary.live).toMatchObject({ ticked: 1, tickable: 1, sent: 2 });
    expect(m.canUndo).toBe(false);
    expect(m.set(m.rows, "include", true)).toBe(0); // rows in Tally never tick again
  });

  it.each<[number, number, number, string]>([
    [23, 0, 0, "Set on 23 rows."],
    [1, 0, 5, "Set on 1 row. 5 ticked rows hidden by the filter or the search were left as they were."],
    [0, 3, 1, "The ticked rows shown already have it. 1 ticked row hidden by the filter or the search was left as it was."],
    [0, 0, 0, "No ticked row is shown."],
  ])("says what a bulk action did (%i changed)", (changed, alreadySo, hidden, text) => {
    expect(bulkNote(changed, alreadySo, hidden)).toBe(text);
  });
});

describe("the search", () => {
  const rows: GridRow[] = buildRows(
    [
      prepared(0, { narration: "NEFT DR-KUMAR SUPPLIERS-INV 231", amount: 79180 }),
      prepared(1, { narration: "CHQ PAID-BANSAL TRADING CO", amount: 791800, reference: "500302", ledger: "Cheque Clearing" }),
      prepared(2, { narration: "UPI-SWIGGY-79180", amount: 1302.5 }),
    ],
    { headers: [], rows: [] },
  );
  const found = (search: Search) => rows.filter(matcher(search)).map((r) => r.index);
  it.each<[string, Search, number[]]>([
    ["an amount as shown", { text: "79,180", column: "narration" }, [0]],
    ["a number in the amount or the narration", { text: "79180", column: "narration" }, [0, 2]],
    ["an amount without commas", { text: "79180", column: "amount" }, [0]],
    ["an amount with paise", { text: "1,302.5", column: "amount" }, [2]],
    ["paise that differ", { text: "79180.50", column: "amount" }, []],
    ["a lakh amount", { text: "7,91,800", column: "amount" }, [1]],
    ["words of the narration, in any order", { text: "suppliers kumar", column: "narration" }, [0]],
    ["a cheque number", { text: "500302", column: "narration" }, [1]],
    ["a ledger only when its column is chosen", { text: "cheque clearing", column: "narration" }, []],
    ["the ledger column", { text: "cheque", column: "ledger" }, [1]],
    ["nothing typed", { text: "  ", column: "narration" }, [0, 1, 2]],
  ])("finds %s", (_name, search, expected) => {
    expect(found(search)).toEqual(expected);
  });
});

describe("voucher types for a bank statement", () => {
  it("offers the accounting types and the company's own under them, not the others", () => {
    const reply = {
      voucherTypes: ["Attendance", "Bank Payment", "Contra", "Delivery Note", "Payment", "Receipt", "Petty Payment", "Journal"],
      voucherTypeParents: { "Bank Payment": "Payment", "Petty Payment": "Bank Payment", Attendance: "Attendance", "Delivery Note": "" },
    };
    expect(bankVoucherTypes(reply)).toEqual(["Bank Payment", "Contra", "Payment", "Receipt", "Petty Payment", "Journal"]);
  });
});
