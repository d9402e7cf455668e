import { describe, expect, it } from "vitest";
import {
  bulkBody,
  EMPTY_FORM,
  formChangesSomething,
  importLabel,
  importOf,
  matchesFilters,
  NO_FILTERS,
  resultsById,
  tallyDateOf,
  unreadableFilters,
  type SentFilters,
  type SentVoucher,
  groupForNewLedger,
} from "./sentModel";

describe("sent vouchers", () => {
  it("finds the import of a remote id by its stamp", () => {
    expect(importOf("OVC-20240701093000-0a1b2c3d-7")).toBe("OVC-20240701093000");
    expect(importOf("guid-of-a-hand-entry")).toBe("");
    expect(
      importLabel({ stamp: "OVC-1", importedAt: "01-07-2024 09:30", count: 3, bankLedger: "HDFC Bank", fromDisplay: "02-07-2024", toDisplay: "09-07-2024" }),
    ).toBe("01-07-2024 09:30 · 3 vouchers · HDFC Bank · 02-07-2024 to 09-07-2024");
  });

  it("leaves blank fields out of the bulk edit and keeps spaces in the text to find", () => {
    expect(bulkBody(["a", "a", "b"], { ...EMPTY_FORM, findText: "UPI ", ledger: " Rent " })).toEqual({
      remoteIds: ["a", "b"], findText: "UPI ", replaceText: "", ledger: "Rent", voucherType: null, date: null,
    });
    expect(formChangesSomething(EMPTY_FORM)).toBe(false);
    expect(formChangesSomething({ ...EMPTY_FORM, date: "05-07-2024" })).toBe(true);
    expect(resultsById([{ remoteId: "a", ok: false, error: "x" }]).get("a")).toBe("x");
  });

  it("says Changed only for a voucher whose read-back shows the change", () => {
    const lines = resultsById([
      { remoteId: "a", ok: true, changed: true },
      { remoteId: "b", ok: true, changed: false, reason: "The particulars do not contain “UPI”." },
      { remoteId: "c", ok: false },
    ]);
    expect([...lines.values()]).toEqual(["Changed", "The particulars do not contain “UPI”.", "Not changed"]);
    expect(bulkBody(["a"], EMPTY_FORM, true)).toMatchObject({ preview: true, remoteIds: ["a"] });
    expect(bulkBody(["a"], EMPTY_FORM)).not.toHaveProperty("preview");
  });
});

describe("finding the vouchers to edit", () => {
  const v: SentVoucher = {
    remoteId: "OVC-20240701093000-ab-1",
    date: "20240715",
    dateDisplay: "15-07-2024",
    narration: "UPI/DR/4012/SWIGGY/Food order",
    amount: 1250.5,
    isDebit: true,
    ledger: "Staff Welfare",
    voucherType: "Payment",
    bankLedger: "HDFC Bank",
  };
  const cases: [Partial<SentFilters>, boolean][] = [
    [{}, true],
    [{ search: "swiggy staff" }, true],
    [{ search: "swiggy rent" }, false],
    [{ search: "1250.50" }, true],
    [{ from: "15-07-2024", to: "15/7/2024" }, true],
    [{ from: "16-07-2024" }, false],
    [{ to: "14.07.2024" }, false],
    [{ from: "31-02-2024" }, true], // not a date: filters nothing, and is reported
    [{ ledger: "staff welfare" }, true],
    [{ ledger: "Rent" }, false],
    [{ minAmount: "1,250.50", maxAmount: "₹ 1250.50" }, true],
    [{ minAmount: "1250.51" }, false],
    [{ maxAmount: "1000" }, false],
    [{ inParticulars: "SWIGGY" }, true],
    [{ inParticulars: "swiggy" }, false], // the replacement matches letter case, so the filter does
  ];
  it.each(cases)("%j keeps the voucher: %s", (filters, kept) => {
    expect(matchesFilters(v, { ...NO_FILTERS, ...filters })).toBe(kept);
  });

  it("reads dates and says which filters do not read", () => {
    expect(tallyDateOf("5-7-2024")).toBe("20240705");
    expect(tallyDateOf("29-02-2023")).toBe("");
    expect(unreadableFilters({ ...NO_FILTERS, from: "31-02-2024", minAmount: "lots" })).toEqual([
      "“31-02-2024” is not a date (DD-MM-YYYY).",
      "“lots” is not an amount.",
    ]);
  });
});

describe("the group proposed for a ledger the bulk edit needs", () => {
  const voucher = (isDebit: boolean) => ({ remoteId: "r", date: "", dateDisplay: "", narration: "", amount: 1, isDebit, ledger: "", voucherType: "", bankLedger: "" });
  const company = ["Indirect Expenses", "Sundry Creditors", "Sundry Debtors", "Suspense A/c"];
  it.each<[string, boolean[], readonly string[], string]>([
    ["money received", [false, false], company, "Sundry Debtors"],
    ["money paid", [true, true], company, "Indirect Expenses"],
    ["both", [true, false], company, "Indirect Expenses"],
    ["money paid, no expense group", [true], ["Sundry Creditors", "Sundry Debtors"], "Sundry Creditors"],
    ["nothing ticked", [], company, "Indirect Expenses"],
    ["a company without the usual groups", [false], ["Capital Account"], "Capital Account"],
  ])("%s", (_name, debits, groups, group) => {
    expect(groupForNewLedger(debits.map(voucher), groups)).toBe(group);
  });
});
