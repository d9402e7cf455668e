import { afterEach, describe, expect, it, vi } from "vitest";
import { answerOf, api, ApiError, describeDetail, failureOf, localKey, LOST_MESSAGE, okOrThrow, onLoginRequired } from "./api";

describe("reading the bridge's replies", () => {
  it.each<[string, number, unknown, string | null, string]>([
    ["a success", 200, { ok: true }, null, ""],
    ["a reply without ok", 200, { active: false }, null, ""],
    ["the sign-in guard", 401, { ok: false, code: "login_required", message: "Please sign in to the Rovuv Ozuriveva." }, "login_required", "Please sign in to the Rovuv Ozuriveva."],
    ["a refused body", 422, { ok: false, detail: [{ loc: ["body", "bankLedger"], msg: "field required", type: "missing" }] }, "invalid", "The connector could not read the request — bankLedger: field required."],
    ["TallyPrime unreachable", 503, { ok: false, error: "Tally is not reachable." }, "status", "Tally is not reachable."],
    ["a blocked import", 200, { ok: false, blocked: true, error: "TallyPrime isn't answering", issues: [{ code: "TALLY_BLOCKED" }] }, "refused", "TallyPrime isn't answering"],
    ["a refusal without error", 200, { ok: false, issues: [{ title: "Ledger missing" }] }, "refused", "Ledger missing"],
    ["a page that is not JSON", 200, null, "lost", "The connector sent an answer the window cannot read."],
    ["a bare 500", 500, null, "status", "The connector answered with status 500."],
  ])("%s", (_name, status, body, kind, message) => {
    const failure = failureOf(status, body);
    if (kind === null) {
      expect(failure).toBeNull();
      return;
    }
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure!.kind).toBe(kind);
    expect(failure!.status).toBe(status);
    expect(failure!.message).toBe(message);
  });

  it("keeps a blocked import's issues", () => {
    const failure = failureOf(200, { ok: false, blocked: true, error: "x", issues: [{ code: "NO_COMPANY" }], toImport: 3 })!;
    expect(failure.issues).toEqual([{ code: "NO_COMPANY" }]);
  });

  it("names every field of a 422", () => {
    expect(
      describeDetail([
        { loc: ["body", "smartData", "rows"], msg: "must be a list" },
        { loc: ["body", "dryRun"], msg: "must be true or false" },
      ]),
    ).toBe("The connector could not read the request — smartData.rows: must be a list; dryRun: must be true or false.");
  });

  it("takes the key from ?k=", () => {
    expect(localKey("?k=abc123&x=1")).toBe("abc123");
    expect(localKey("")).toBe("");
  });
});

describe("answers", () => {
  it.each<[string, number, unknown, string, string, boolean]>([
    // name, status, body, the answer's kind, the failure's kind, a body kept for the screen
    ["a success", 200, { ok: true, selected: "A" }, "ok", "", true],
    ["a blocked import keeps its issues and counts", 200, { ok: false, blocked: true, issues: [{ code: "NO_COMPANY" }], toImport: 3 }, "refused", "refused", true],
    ["TallyPrime unreachable", 503, { ok: false, error: "Tally is not reachable." }, "refused", "status", true],
    ["a refused body", 422, { detail: [{ loc: ["body", "x"], msg: "Field required" }] }, "refused", "invalid", true],
    ["an error page", 502, null, "refused", "status", false],
    ["a success the window cannot read", 200, null, "unreachable", "lost", false],
  ])("%s", (_name, status, body, kind, failureKind, kept) => {
    const answer = answerOf(status, body);
    expect(answer.kind).toBe(kind);
    if (answer.kind === "ok") expect(answer.body).toBe(body);
    else expect(answer.failure.kind).toBe(failureKind);
    if (answer.kind === "refused") expect(answer.body).toBe(kept ? body : null);
  });

  it("throws a failure only where a screen asks for the reply alone", () => {
    expect(okOrThrow(answerOf(200, { ok: true, n: 1 }))).toEqual({ ok: true, n: 1 });
    expect(() => okOrThrow(answerOf(503, { ok: false, error: "Tally is not reachable." }))).toThrow("Tally is not reachable.");
  });
});

describe("calls", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it("sends the key and JSON, and a dropped connection is unreachable", async () => {
    vi.stubGlobal("location", { search: "?k=KEY" });
    const fetchMock = vi.fn(async (path: string, init: RequestInit) => {
      expect(path).toBe("/api/tally/company");
      expect((init.headers as Record<string, string>)["X-OV-Local-Key"]).toBe("KEY");
      expect((init.headers as Record<string, string>)["Content-Type"]).toBe("application/json");
      expect(init.body).toBe('{"company":"A"}');
      return new Response(JSON.stringify({ ok: true, selected: "A" }), { status: 200 });
    });
    vi.stubGlobal("fetch", fetchMock);
    await expect(api.selectCompany("A")).resolves.toEqual({ kind: "ok", body: { ok: true, selected: "A" } });

    vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new TypeError("Failed to fetch"))));
    await expect(api.state()).resolves.toMatchObject({ kind: "unreachable", failure: { kind: "lost", status: 0, message: LOST_MESSAGE } });
  });

  it("counts a state read that gets no answer in time as unreachable", async () => {
    vi.useFakeTimers();
    vi.stubGlobal("location", { search: "" });
    vi.stubGlobal(
      "fetch",
      vi.fn(
        (_path: string, init: RequestInit) =>
          new Promise((_ok, fail) => init.signal!.addEventListener("abort", () => fail(new DOMException("aborted", "AbortError")))),
      ),
    );
    const answer = api.state();
    await vi.runAllTimersAsync();
    await expect(answer).resolves.toMatchObject({ kind: "unreachable" });
  });

  it("tells the shell once per 401 login_required", async () => {
    vi.stubGlobal("location", { search: "" });
    vi.stubGlobal("fetch", vi.fn(async () => new Response(JSON.stringify({ ok: false, code: "login_required", message: "m" }), { status: 401 })));
    const seen: string[] = [];
    const off = onLoginRequired((f) => seen.push(f.kind));
    await expect(api.history()).resolves.toMatchObject({ kind: "refused", failure: { kind: "login_required" } });
    off();
    await expect(api.history()).resolves.toMatchObject({ kind: "refused", failure: { kind: "login_required" } });
    expect(seen).toEqual(["login_required"]);
  });
});
