import { describe, expect, it } from "vitest";
import { amount, count, counted, date, money } from "./format";

describe("format", () => {
  it.each([
    [0, "₹0.00"],
    [5, "₹5.00"],
    [1234.5, "₹1,234.50"],
    [123456.789, "₹1,23,456.79"],
    [12345678.9, "₹1,23,45,678.90"],
    [-2500, "-₹2,500.00"],
  ])("money(%s) is %s", (value, text) => {
    expect(money(value)).toBe(text);
  });

  it("leaves money empty for what is not a number", () => {
    expect(money(null)).toBe("");
    expect(money(Number.NaN)).toBe("");
    expect(amount(undefined)).toBe("");
  });

  it("writes plain amounts and counts in lakh grouping", () => {
    expect(amount(1500000)).toBe("15,00,000.00");
    expect(count(50000)).toBe("50,000");
    expect(counted(1, "row")).toBe("1 row");
    expect(counted(123456, "row")).toBe("1,23,456 rows");
    expect(counted(2, "entry", "entries")).toBe("2 entries");
  });

  it.each([
    ["20240715", "15-07-2024"],
    ["2024-07-15", "15-07-2024"],
    ["2024-07-15T10:30:00", "15-07-2024"],
    ["15/07/2024", "15/07/2024"],
    ["", ""],
    [null, ""],
  ])("date(%s) is %s", (value, text) => {
    expect(date(value)).toBe(text);
  });
});
