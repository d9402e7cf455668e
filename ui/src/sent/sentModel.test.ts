import { describe, expect, it } from "vitest";
import { bulkBody, EMPTY_FORM, formChangesSomething, importLabel, importOf, resultsById } from "./sentModel";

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
});
