// The logic of the Fix problems screen as plain functions: grouping the checks, what a fix
// asks before it runs, the request it sends, and how its answer reads.
import type { Answer } from "../api/api";
import type { Backup, Check, CheckReport, CheckStatus, Fix, FixResult } from "./types";

export const STATUS_LABEL: Record<CheckStatus, string> = { ok: "OK", fail: "Problem", warn: "Warning", skip: "Skipped" };

export interface CheckGroup {
  name: string;
  checks: Check[];
}

/** The checks by group, groups and checks in the order the run gave them. */
export function groupChecks(checks: readonly Check[]): CheckGroup[] {
  const groups: CheckGroup[] = [];
  for (const check of checks) {
    let group = groups.find((g) => g.name === check.group);
    if (!group) groups.push((group = { name: check.group, checks: [] }));
    group.checks.push(check);
  }
  return groups;
}

/** One line on the whole run. */
export function reportHeadline(report: Pick<CheckReport, "problems" | "warnings" | "ready">): string {
  const parts: string[] = [];
  if (report.problems) parts.push(`${report.problems} ${report.problems === 1 ? "problem" : "problems"}`);
  if (report.warnings) parts.push(`${report.warnings} ${report.warnings === 1 ? "warning" : "warnings"}`);
  if (!parts.length) return report.ready ? "Everything is working: the connector can send to TallyPrime." : "No problems found.";
  return `${parts.join(" and ")} found.` + (report.ready ? " The connector can still send to TallyPrime." : "");
}

/** A fix that opens an address in the user's browser instead of running in the connector. */
export function isLink(fix: Fix): boolean {
  return fix.id === "open_link";
}

/** The address of a link fix when it is a web address; "" otherwise (nothing else is opened). */
export function linkOf(fix: Fix): string {
  const url = typeof fix.params?.url === "string" ? fix.params.url.trim() : "";
  return /^https?:\/\/[^\s]+$/i.test(url) ? url : "";
}

/** Whether the fix is shown in a dialog first: it has words to confirm or a danger to state. */
export function needsDialog(fix: Fix): boolean {
  return !isLink(fix) && (Boolean(fix.confirm) || Boolean(fix.danger));
}

/** A fix that asks only a value: its field and button stand under the problem's steps. */
export function asksInline(fix: Fix): boolean {
  return Boolean(fix.input) && !needsDialog(fix);
}

const INPUT_LABELS: Record<string, string> = { folder: "TallyPrime's folder (where tally.exe is)", port: "Port" };

/** The label of the value a fix asks. */
export function inputLabel(name: string): string {
  return INPUT_LABELS[name] ?? name.charAt(0).toUpperCase() + name.slice(1);
}

/** The body of /api/troubleshoot/fix; a fix that asks a value carries it under its input's name. */
export function fixBody(fix: Fix, value = ""): { id: string; params: Record<string, unknown> } {
  const params: Record<string, unknown> = { ...(fix.params ?? {}) };
  if (fix.input) params[fix.input.name] = value.trim();
  return { id: fix.id, params };
}

/** Why the dialog's Go ahead is not offered yet, or "" when it may run. */
export function dialogProblem(fix: Fix, value: string): string {
  if (fix.input && !value.trim()) return "Type a value first.";
  return "";
}

/** The fix's answer: its reply, a refused fix's own words, or why the call failed. */
export function resultOf(answer: Answer<FixResult, Partial<FixResult>>): FixResult {
  if (answer.kind === "ok") return answer.body;
  const body = answer.kind === "refused" ? answer.body : null;
  if (body && typeof body.message === "string") return { ...body, ok: false, message: body.message };
  return { ok: false, message: answer.failure.message };
}

/** A backup as a line for the user: when and why it was taken. */
export function backupLine(backup: Backup): string {
  const when = backupTime(backup.at) || backupTimeFromId(backup.id);
  const reason = !backup.reason ? "" : /^before /i.test(backup.reason) ? "B" + backup.reason.slice(1) : `Kept before: ${backup.reason}`;
  return [when, reason].filter(Boolean).join(" · ") || backup.id;
}

/** "2026-12-21T10:00:00" → "21-12-2026 10:00"; anything else "". */
export function backupTime(at: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec(at ?? "");
  return m ? `${m[3]}-${m[2]}-${m[1]} ${m[4]}:${m[5]}` : "";
}

/** The time in a backup's name, "20261221-100000-000-tally.ini" → "21-12-2026 10:00"; else "". */
export function backupTimeFromId(id: string): string {
  const m = /^(\d{4})(\d{2})(\d{2})-(\d{2})(\d{2})/.exec(id ?? "");
  return m ? `${m[3]}-${m[2]}-${m[1]} ${m[4]}:${m[5]}` : "";
}

/** The confirmation of an undo (the backups carry none of their own). */
export function undoConfirm(backup: Backup): string {
  const when = backupTime(backup.at) || backupTimeFromId(backup.id);
  return (
    `This puts TallyPrime's settings (tally.ini) back as they were${when ? ` on ${when}` : ""}, keeping a backup of them as they are now. ` +
    "If TallyPrime is open it is closed and opened again — save anything you are typing in TallyPrime first, and if it asks whether to quit, choose Yes."
  );
}

/** The undo of a backup as a fix, so it runs through the same dialog and route. */
export function undoFix(backup: Backup): Fix {
  return { id: "undo_ini", label: "Undo", params: { backup: backup.id }, confirm: undoConfirm(backup) };
}
