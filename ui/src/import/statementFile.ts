// Reading a Smart Data statement the user picked or dropped.
import { isRecord } from "../api/api";
import type { SmartData } from "../api/types";

export class StatementFileError extends Error {}

/**
 * The Smart Data in a parsed file: `{headers, rows}` itself, or an object that carries it as
 * `smartData` (a saved conversion). Throws StatementFileError with words for the user.
 */
export function smartDataOf(parsed: unknown): SmartData {
  const candidate = isRecord(parsed) && isRecord(parsed.smartData) ? parsed.smartData : parsed;
  if (!isRecord(candidate) || !Array.isArray(candidate.rows))
    throw new StatementFileError("This file is not a converted statement: it has no rows of Smart Data.");
  const headers = Array.isArray(candidate.headers) ? candidate.headers.map((h) => String(h ?? "")) : [];
  const rows = candidate.rows.filter(Array.isArray) as unknown[][];
  if (rows.length === 0) throw new StatementFileError("This statement has no rows.");
  return { headers, rows };
}

export function parseStatementText(text: string): SmartData {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text.replace(/^\uFEFF/, ""));
  } catch {
    throw new StatementFileError("This file is not a Smart Data file (JSON) from the Ordovan service.");
  }
  return smartDataOf(parsed);
}

export async function readStatementFile(file: File): Promise<SmartData> {
  if (file.size > 200 * 1024 * 1024) throw new StatementFileError("This file is too large to be a statement.");
  return parseStatementText(await file.text());
}

/** A statement picked by the user: its Smart Data and where it came from. */
export interface Statement {
  smartData: SmartData;
  source: string; // the file's name, or "The sample statement"
}

/** The demo's sample as a picked statement. */
export const sampleStatement = (smartData: SmartData): Statement => ({ smartData, source: "The sample statement" });

/**
 * The statement in `file`. Throws StatementFileError with words for the user, or an Error
 * saying the file could not be read.
 */
export async function readStatement(file: File): Promise<Statement> {
  try {
    return { smartData: await readStatementFile(file), source: file.name };
  } catch (e) {
    throw e instanceof StatementFileError ? e : new Error(`The file could not be read: ${e instanceof Error ? e.message : e}`);
  }
}
