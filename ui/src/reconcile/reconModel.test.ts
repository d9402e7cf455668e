import { describe, expect, it } from "vitest";
import { bankDateEdits, cellEdits, lineKey, reconQuery, resultsByLine, type ReconLine } from "./reconModel";

const line = (over: Partial<ReconLine>): ReconLine => ({
  remoteId: "OVC-1", guid: "g", editable: true, date: "20240702", dateDisplay: "02-07-2024", narration: "N",
  party: "Rent", voucherType: "Payment", voucherNumber: "1", bank: "HDFC Bank", amount: 10, deposit: 0,
  withdrawal: 10, bankersDate: "", bankDateDisplay: "", reconciled: false, ...over,
});

describe("reconciliation edits", () => {
  it("sets one date on the editable selected lines only, both lines of a transfer apart", () => {
    const lines = [line({}), line({ bank: "ICICI Bank" }), line({ remoteId: "g2", editable: false })];
    expect(bankDateEdits(lines, " 05-07-2024 ")).toEqual([
      { remoteId: "OVC-1", bank: "HDFC Bank", date: "20240702", bankDate: "05-07-2024" },
      { remoteId: "OVC-1", bank: "ICICI Bank", date: "20240702", bankDate: "05-07-2024" },
    ]);
    expect(bankDateEdits(lines, "")[0].bankDate).toBe("");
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
    expect(reconQuery("", "", "  ")).toBe("/api/tally/recon");
    expect(reconQuery("HDFC Bank", "unreconciled", " rent ", true)).toBe(
      "/api/tally/recon?bank=HDFC+Bank&status=unreconciled&q=rent&refresh=1",
    );
  });
});
