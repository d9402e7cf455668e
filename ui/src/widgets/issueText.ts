// Plain text of an issue, for "Copy details" (pasted into an e-mail or a support chat).
import type { Issue } from "../api/types";

export function issueDetails(issue: Issue, context: string[] = []): string {
  const lines = [issue.title, "", issue.why];
  if (issue.steps.length) {
    lines.push("");
    issue.steps.forEach((step, i) => lines.push(`${i + 1}. ${step}`));
  }
  // The detail is TallyPrime's words or the connector's (a save that failed, a read with no
  // answer): "Details", not "Tally said".
  if (issue.detail) lines.push("", `Details: ${issue.detail}`);
  if (issue.rows.length) lines.push("", `Rows: ${issue.rows.join(", ")}`);
  lines.push("", `Code: ${issue.code} (${issue.severity})`);
  return lines.concat(context).join("\n");
}

/** Copies text, also where the asynchronous clipboard is not offered (older WebKitGTK). */
export async function copyText(text: string): Promise<boolean> {
  try {
    if (navigator.clipboard && window.isSecureContext) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // fall through to the selection copy
  }
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.opacity = "0";
  document.body.appendChild(area);
  area.select();
  let ok = false;
  try {
    ok = document.execCommand("copy");
  } catch {
    ok = false;
  }
  area.remove();
  return ok;
}
