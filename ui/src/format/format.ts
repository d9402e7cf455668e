// How the window writes numbers and dates: money the Indian way (₹1,23,456.00), dates as
// DD-MM-YYYY, counts with lakh grouping.

const moneyFormat = new Intl.NumberFormat("en-IN", {
  style: "currency",
  currency: "INR",
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
});
const plainFormat = new Intl.NumberFormat("en-IN", { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const countFormat = new Intl.NumberFormat("en-IN", { maximumFractionDigits: 0 });

/** ₹ and two decimals in lakh grouping: 123456.5 → "₹1,23,456.50"; not a number → "". */
export function money(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return "";
  return moneyFormat.format(value);
}

/** Two decimals in lakh grouping without the sign of the currency: "1,23,456.50". */
export function amount(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return "";
  return plainFormat.format(value);
}

/** A whole number in lakh grouping: 150000 → "1,50,000". */
export function count(value: number): string {
  return countFormat.format(value);
}

/** A count with its noun: (1, "row") → "1 row", (2500, "row") → "2,500 rows". */
export function counted(value: number, singular: string, plural = singular + "s"): string {
  return `${count(value)} ${value === 1 ? singular : plural}`;
}

/**
 * DD-MM-YYYY from TallyPrime's YYYYMMDD or an ISO date (YYYY-MM-DD…); anything else unchanged
 * (a date the bank wrote that did not parse is shown as written).
 */
export function date(value: string | null | undefined): string {
  if (!value) return "";
  let m = /^(\d{4})(\d{2})(\d{2})$/.exec(value);
  if (m) return `${m[3]}-${m[2]}-${m[1]}`;
  m = /^(\d{4})-(\d{2})-(\d{2})(?:$|[T ])/.exec(value);
  if (m) return `${m[3]}-${m[2]}-${m[1]}`;
  return value;
}

/** A JavaScript Date as DD-MM-YYYY in local time. */
export function localDate(d: Date): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(d.getDate())}-${two(d.getMonth() + 1)}-${d.getFullYear()}`;
}
