import { describe, expect, it } from "vitest";
import { conversionDetails, hasRows, proposedExportName, uploadLabel } from "./conversions";

describe("conversions", () => {
  it.each([
    [0, "Uploading… 0%"],
    [0.426, "Uploading… 42%"],
    [0.999, "Uploading… 99%"],
    [1, "Converting… the service is reading the statement"],
  ])("upload label at %d", (sent, label) => expect(uploadLabel(sent)).toBe(label));

  it("proposes the PDF's name for the workbook", () => {
    expect(proposedExportName("March Statement.PDF")).toBe("March Statement");
    expect(proposedExportName(undefined)).toBe("");
  });

  it("describes a stored conversion", () => {
    expect(conversionDetails({ id: 1, bankName: "Kaveri Bank", transactionCount: 329, pageCount: 6, createdAt: "2024-10-02T09:30:00Z" })).toBe(
      "Kaveri Bank · 329 rows · 6 pages · 02-10-2024",
    );
    expect(conversionDetails({ id: 2 })).toBe("");
  });

  it("knows a statement without rows", () => {
    expect(hasRows({ headers: ["Date"], rows: [] })).toBe(false);
    expect(hasRows({ headers: ["Date"], rows: [["01-01-2024"]] })).toBe(true);
  });
});
