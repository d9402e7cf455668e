// What the account screens show of the service's records, as plain functions.

/** The signed-in user's name for the status bar: the name, else the e-mail, else "Signed in". */
export function userLabel(user: Record<string, unknown> | null | undefined): string {
  if (!user) return "";
  for (const key of ["name", "fullName", "email"]) {
    const v = user[key];
    if (typeof v === "string" && v.trim()) return v.trim();
  }
  return "Signed in";
}

/**
 * The content slots as lines of text, in the service's order: each slot that is a text, or an
 * object with a `text` (or `message`) text. Anything else is not shown; nothing is read as HTML.
 */
export function slotTexts(slots: unknown): { key: string; text: string }[] {
  if (typeof slots !== "object" || slots === null || Array.isArray(slots)) return [];
  const out: { key: string; text: string }[] = [];
  for (const [key, value] of Object.entries(slots as Record<string, unknown>)) {
    let text = "";
    if (typeof value === "string") text = value;
    else if (typeof value === "object" && value !== null && !Array.isArray(value)) {
      const v = value as Record<string, unknown>;
      text = typeof v.text === "string" ? v.text : typeof v.message === "string" ? v.message : "";
    }
    if (text.trim()) out.push({ key, text: text.trim() });
  }
  return out;
}
