import { describe, expect, it } from "vitest";
import { answerOf, ApiError } from "../api/api";
import {
  asksInline,
  backupLine,
  dialogProblem,
  fixBody,
  groupChecks,
  linkOf,
  needsDialog,
  reportHeadline,
  resultOf,
  undoFix,
} from "./troubleshootModel";
import type { Check, Fix, FixResult } from "./types";

const check = (id: string, group: string): Check => ({ id, group, label: id, status: "ok", summary: "", issue: null, fixes: [] });
const fix = (over: Partial<Fix>): Fix => ({ id: "start_tally", label: "Start TallyPrime", params: {}, confirm: "", ...over });

describe("fix problems", () => {
  it("groups the checks in the order they ran", () => {
    const groups = groupChecks([check("installed", "TallyPrime"), check("setting", "Connection"), check("running", "TallyPrime")]);
    expect(groups.map((g) => [g.name, g.checks.map((c) => c.id)])).toEqual([
      ["TallyPrime", ["installed", "running"]],
      ["Connection", ["setting"]],
    ]);
  });

  it("asks first for fixes with words to confirm or a danger, asks a value in place, and never asks for a link", () => {
    expect(needsDialog(fix({}))).toBe(false);
    expect(needsDialog(fix({ confirm: "This closes TallyPrime…" }))).toBe(true);
    expect(needsDialog(fix({ danger: true }))).toBe(true);
    const locate = fix({ input: { name: "folder", placeholder: "C:\\Program Files\\TallyPrime" } });
    expect(needsDialog(locate)).toBe(false);
    expect(asksInline(locate)).toBe(true);
    expect(asksInline({ ...locate, confirm: "This closes TallyPrime…" })).toBe(false);
    expect(needsDialog(fix({ id: "open_link", confirm: "x", params: { url: "https://x.example" } }))).toBe(false);
  });

  it("sends the asked value under the input's name, trimmed, beside the fix's own params", () => {
    const locate = fix({ id: "locate_tally", input: { name: "folder", placeholder: "" }, params: { keep: 1 } });
    expect(fixBody(locate, "  D:\\TallyPrime ")).toEqual({ id: "locate_tally", params: { keep: 1, folder: "D:\\TallyPrime" } });
    expect(dialogProblem(locate, "  ")).toBe("Type a value first.");
    expect(fixBody(fix({ params: { port: 9001 } }))).toEqual({ id: "start_tally", params: { port: 9001 } });
  });

  it("opens only web addresses", () => {
    expect(linkOf(fix({ id: "open_link", params: { url: "https://ordovan.example.com/tally-connector" } }))).toBe(
      "https://ordovan.example.com/tally-connector",
    );
    expect(linkOf(fix({ id: "open_link", params: { url: "javascript:alert(1)" } }))).toBe("");
    expect(linkOf(fix({ id: "open_link", params: { url: "file:///C:/x.exe" } }))).toBe("");
  });

  it("reads a failed fix from the refused call's body, needsUser and busy included", () => {
    const refused = answerOf<FixResult, Partial<FixResult>>(200, { ok: false, message: "TallyPrime is still open…", needsUser: true });
    expect(resultOf(refused)).toEqual({ ok: false, message: "TallyPrime is still open…", needsUser: true });
    expect(resultOf(answerOf(502, { ok: false, error: "TallyPrime refused it." }))).toEqual({ ok: false, message: "TallyPrime refused it." });
    expect(resultOf({ kind: "unreachable", failure: new ApiError("lost", 0, "The connector is not answering.") })).toEqual({
      ok: false,
      message: "The connector is not answering.",
    });
    expect(resultOf(answerOf(200, { ok: true, message: "Changed", changed: ["port → 9001"] })).changed).toEqual(["port → 9001"]);
  });

  it("words the run and the backups", () => {
    expect(reportHeadline({ problems: 2, warnings: 1, ready: false })).toBe("2 problems and 1 warning found.");
    expect(reportHeadline({ problems: 0, warnings: 0, ready: true })).toBe("Everything is working: the connector can send to TallyPrime.");
    const b = { id: "20261221-100000-000-tally.ini", original: "C:\\TallyPrime\\tally.ini", reason: "move to port 9001", at: "2026-12-21T10:00:00" };
    expect(backupLine(b)).toBe("21-12-2026 10:00 · Kept before: move to port 9001");
    expect(backupLine({ ...b, at: "", reason: "before undo to x" })).toBe("21-12-2026 10:00 · Before undo to x");
    expect(undoFix(b)).toMatchObject({ id: "undo_ini", params: { backup: b.id } });
    expect(undoFix(b).confirm).toMatch(/^This puts TallyPrime's settings \(tally\.ini\) back as they were on 21-12-2026 10:00/);
  });
});
