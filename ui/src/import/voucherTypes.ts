// The voucher types a bank statement's rows can take: the four accounting types and the
// company's own types built on them (Bank Payment under Payment), not Attendance or Delivery Note.
import type { PrepareReply } from "../api/types";

export const ACCOUNTING_TYPES = ["Payment", "Receipt", "Contra", "Journal"];

function parentsOf(reply: Pick<PrepareReply, "voucherTypeParents">): Map<string, string> {
  const given = reply.voucherTypeParents;
  if (Array.isArray(given)) return new Map(given.map((t) => [t.name, t.parent]));
  return new Map(Object.entries(given ?? {}));
}

/** The types of `reply.voucherTypes` whose line of parents reaches one of the four, in the company's order. */
export function bankVoucherTypes(reply: Pick<PrepareReply, "voucherTypes" | "voucherTypeParents">): string[] {
  const parents = parentsOf(reply);
  const fits = (name: string) => {
    const seen = new Set<string>();
    for (let at: string | undefined = name; at && !seen.has(at); at = parents.get(at)) {
      if (ACCOUNTING_TYPES.includes(at)) return true;
      seen.add(at);
    }
    return false;
  };
  const types = reply.voucherTypes.filter(fits);
  for (const base of ACCOUNTING_TYPES) if (!types.includes(base)) types.push(base);
  return types;
}
