// Dates as the user types them into the reconciliation screen, in the styles bank statements
// print: 05-07-2024, 5/7/2024, 05/07/24, 2024-07-05, 20240705, "5 Jul 2024", "05-Jul-24". The
// connector reads the same styles; the window checks them as they are typed.

const MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"];

function two(n: number): string {
  return String(n).padStart(2, "0");
}

function calendar(year: number, month: number, day: number): string | null {
  if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1) return null;
  const days = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return day <= days ? `${year}${two(month)}${two(day)}` : null;
}

function yearOf(text: string): number {
  return text.length === 2 ? 2000 + Number(text) : Number(text);
}

function monthOf(text: string): number {
  const lower = text.toLowerCase();
  const i = MONTHS.indexOf(lower.slice(0, 3));
  // "Sept" and full names count; "Ju" or "Julyy" do not.
  const full = ["january", "february", "march", "april", "may", "june", "july", "august", "september", "october", "november", "december"];
  if (i < 0) return 0;
  return lower.length === 3 || full[i] === lower || (i === 8 && lower === "sept") ? i + 1 : 0;
}

/** The date typed as YYYYMMDD, or null when it is not one (31-02-2024 is not). */
export function readTypedDate(typed: string): string | null {
  const text = typed.trim();
  let m = /^(\d{8})$/.exec(text);
  if (m) return calendar(Number(text.slice(0, 4)), Number(text.slice(4, 6)), Number(text.slice(6, 8)));
  m = /^(\d{4})[-/](\d{1,2})[-/](\d{1,2})$/.exec(text);
  if (m) return calendar(Number(m[1]), Number(m[2]), Number(m[3]));
  m = /^(\d{1,2})([-/])(\d{1,2})\2(\d{4}|\d{2})$/.exec(text);
  if (m) return calendar(yearOf(m[4]), Number(m[3]), Number(m[1]));
  m = /^(\d{1,2})[ -]([A-Za-z]{3,9})\.?[ -](\d{4}|\d{2})$/.exec(text);
  if (m) return calendar(yearOf(m[3]), monthOf(m[2]), Number(m[1]));
  return null;
}

export const NOT_A_DATE = "Not a date: type it as 05-07-2024, 05/07/24 or 5 Jul 2024.";

/** What typing `typed` as the bankers' date of a voucher dated `voucherDate` (YYYYMMDD) gives. */
export type BankDateCheck = { ok: true; date: string } | { ok: false; reason: string };

/** "" clears the date; a date before the voucher's own is refused, with the reason. */
export function checkBankDate(typed: string, voucherDate: string): BankDateCheck {
  if (!typed.trim()) return { ok: true, date: "" };
  const date = readTypedDate(typed);
  if (!date) return { ok: false, reason: NOT_A_DATE };
  if (voucherDate && date < voucherDate)
    return { ok: false, reason: `Before the voucher's date ${voucherDate.slice(6)}-${voucherDate.slice(4, 6)}-${voucherDate.slice(0, 4)}.` };
  return { ok: true, date };
}
