// Plain functions behind the conversions screen.
import type { ConversionSummary, SmartData } from "../api/types";
import { counted, date } from "../format/format";

/** The upload's progress for its label: "Uploading… 42%", then the wait for the service. */
export function uploadLabel(sent: number): string {
  if (sent >= 1) return "Converting… the service is reading the statement";
  return `Uploading… ${Math.max(0, Math.min(99, Math.floor(sent * 100)))}%`;
}

/** The file name the export box proposes: the PDF's name without ".pdf". */
export function proposedExportName(pdfName: string | undefined): string {
  return (pdfName ?? "").replace(/\.pdf$/i, "").trim();
}

/** One line about a stored conversion: bank, pages and when. */
export function conversionDetails(c: ConversionSummary): string {
  const parts: string[] = [];
  if (typeof c.bankName === "string" && c.bankName) parts.push(c.bankName);
  if (typeof c.transactionCount === "number") parts.push(counted(c.transactionCount, "row"));
  if (typeof c.pageCount === "number") parts.push(counted(c.pageCount, "page"));
  if (typeof c.createdAt === "string" && c.createdAt) parts.push(date(c.createdAt));
  return parts.join(" · ");
}

/** True when the statement has rows to review or export. */
export function hasRows(data: SmartData | undefined): boolean {
  return !!data && Array.isArray(data.rows) && data.rows.length > 0;
}
