import { describe, expect, it } from "vitest";
import {
  amountFilter,
  cellEdits,
  dateOnTicked,
  filterLines,
  lineKey,
  monthLabel,
  monthsOf,
  previewOf,
  reconQuery,
  resultsByLine,
  sumsOf,
  withChange,
  type MatchState,
  type ReconLine,
} from "./reconModel";

const line = (over: Partial<ReconLine>): ReconLine => ({
  remoteId: "OVC-1", guid: "g", editable: true, date: "20240702", dateDisplay: "02-07-2024", narration: "N",
  party: "Rent", voucherType: "Payment", voucherNumber: "1", bank: "HDFC Bank", amount: 10, deposit: 0,
  withdrawal: 10, bankersDate: "", bankDateDisplay: "", reconciled: false, ...over,
});

describe("reconciliation edits", () => {
  it("puts one date on the editable ticked lines, both lines of a transfer apart, and keeps it off a line it would precede", () => {
    const lines = [line({}), line({ bank: "ICICI Bank" }), line({ remoteId: "g2", editable: false }), line({ remoteId: "late", date: "20240710" })];
    const { pending, refused } = dateOnTicked(new Map(), lines, " 05/07/24 ");
    expect(cellEdits(lines, pending)).toEqual([
      { remoteId: "OVC-1", bank: "HDFC Bank", date: "20240702", bankDate: "20240705" },
      { remoteId: "OVC-1", bank: "ICICI Bank", date: "20240702", bankDate: "20240705" },
    ]);
    expect(refused.map((r) => [r.line.remoteId, r.reason])).toEqual([["late", "Before the voucher's date 10-07-2024."]]);
    const dated = [line({ bankersDate: "20240703" }), line({ remoteId: "undated" })];
    expect(cellEdits(dated, dateOnTicked(new Map(), dated, "").pending)).toEqual([
      { remoteId: "OVC-1", bank: "HDFC Bank", date: "20240702", bankDate: "" },
    ]);
  });

  it("collects changes per line: a later one overrides, a change back to what Tally holds drops out", () => {
    const a = line({ bankersDate: "20240704" });
    let pending = withChange(new Map(), a, { bankDate: "20240705" });
    pending = withChange(pending, a, { narration: "New" });
    expect(pending.get(lineKey(a))).toEqual({ bankDate: "20240705", narration: "New" });
    expect(previewOf([a], pending).map((p) => [p.field, p.from, p.to])).toEqual([
      ["Bankers' date", "20240704", "20240705"],
      ["Particulars", "N", "New"],
    ]);
    pending = withChange(withChange(pending, a, { bankDate: "20240704" }), a, { narration: "N" });
    expect(pending.size).toBe(0);
  });

  it("sends only the fields a cell changed, and results come back per line", () => {
    const a = line({}), b = line({ remoteId: "OVC-2" });
    const changes = new Map([[lineKey(b), { narration: "New" }]]);
    expect(cellEdits([a, b], changes)).toEqual([{ remoteId: "OVC-2", bank: "HDFC Bank", date: "20240702", narration: "New" }]);
    const results = resultsByLine([
      { remoteId: "OVC-1", bank: "HDFC Bank", wanted: "20240705", ok: true },
      { remoteId: "OVC-2", bank: "HDFC Bank", wanted: null, ok: false, error: "Tally did not store the particulars." },
    ]);
    expect(results.get(lineKey(a))).toBe("Saved");
    expect(results.get(lineKey(b))).toBe("Tally did not store the particulars.");
  });

  it("builds the list query from the filters", () => {
    expect(reconQuery("", "", "  ")).toBe("");
    expect(reconQuery("HDFC Bank", "unreconciled", " rent ", true)).toBe("bank=HDFC+Bank&status=unreconciled&q=rent&refresh=1");
  });
});

describe("filters and sums of what is shown", () => {
  it.each([
    ["5000", [5000], [4999.99, 500]],
    ["₹5,000.00", [5000], [50000]],
    ["1,000-5,000", [1000, 3000, 5000], [999.99, 5000.01]],
    [">5000", [5000.01], [5000]],
    ["<500", [499.99], [500]],
  ])("amount %s", (typed, kept, dropped) => {
    const f = amountFilter(typed);
    if (typeof f !== "function") throw new Error("not read");
    for (const a of kept) expect(f(a)).toBe(true);
    for (const a of dropped) expect(f(a)).toBe(false);
  });

  it("refuses an amount it cannot read and filters nothing on an empty one", () => {
    expect(amountFilter("5k")).toBe("invalid");
    expect(amountFilter("1-2-3")).toBe("invalid");
    expect(amountFilter("  ")).toBeNull();
  });

  it("filters by month, match and amount, and sums only what is left", () => {
    const lines = [
      line({ remoteId: "a", date: "20240702", withdrawal: 100 }),
      line({ remoteId: "b", date: "20240815", withdrawal: 0, deposit: 250.5 }),
      line({ remoteId: "c", date: "20240703", withdrawal: 5000 }),
    ];
    const state = (l: ReconLine): MatchState => (l.remoteId === "a" ? "matched" : "unmatched");
    expect(filterLines(lines, { month: "202407", match: "", amount: "" }, state).map((l) => l.remoteId)).toEqual(["a", "c"]);
    expect(filterLines(lines, { month: "", match: "unmatched", amount: "<1000" }, state).map((l) => l.remoteId)).toEqual(["b"]);
    expect(sumsOf(lines)).toEqual({ withdrawals: 5100, deposits: 250.5 });
    expect(monthsOf(lines).map(monthLabel)).toEqual(["Aug 2024", "Jul 2024"]);
  });
});
