import { describe, expect, it } from "vitest";
import { checkBankDate, NOT_A_DATE, readTypedDate } from "./typedDate";

describe("dates as typed", () => {
  it.each([
    ["05-07-2024", "20240705"],
    ["5-7-2024", "20240705"],
    ["05/07/2024", "20240705"],
    ["2/7/24", "20240702"],
    ["02-07-24", "20240702"],
    ["2024-07-05", "20240705"],
    ["20240705", "20240705"],
    ["2 Jul 2024", "20240702"],
    ["02-Jul-24", "20240702"],
    [" 2 july 2024 ", "20240702"],
    ["30 Sept 2024", "20240930"],
    ["29-02-2024", "20240229"],
    ["29-02-2023", null],
    ["31-02-2024", null],
    ["2 Jux 2024", null],
    ["05.07.2024", null],
    ["5/7", null],
    ["2/7/2024/1", null],
  ])("%s → %s", (typed, wanted) => expect(readTypedDate(typed)).toBe(wanted));

  it("refuses a date before the voucher's own and says why; empty clears", () => {
    expect(checkBankDate("30-06-2024", "20240701")).toEqual({ ok: false, reason: "Before the voucher's date 01-07-2024." });
    expect(checkBankDate("1 Jul 2024", "20240701")).toEqual({ ok: true, date: "20240701" });
    expect(checkBankDate("31-02-2024", "20240101")).toEqual({ ok: false, reason: NOT_A_DATE });
    expect(checkBankDate("  ", "20240701")).toEqual({ ok: true, date: "" });
  });
});
